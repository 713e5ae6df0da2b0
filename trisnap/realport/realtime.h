// Keeping the capture on time on a multi-tasking host.
//
// Interrupts cannot be masked from user space, so while the program masks
// them (from a column's field sync to its last sample) it runs instead at a
// real-time priority (SCHED_FIFO), on the one CPU it was pinned to, with its
// memory locked so that no page fault stops it; unmasking drops it back to
// the ordinary priority, so that between columns the rest of the system
// runs. Whatever the system refuses (without root or CAP_SYS_NICE,
// CAP_IPC_LOCK) is told once, at the first capture (take_note), and the
// capture goes on without it.
#pragma once

#include <string>

namespace host {

class RealtimeScheduling {
 public:
  // The SCHED_FIFO priority used: above every ordinary process, below the
  // kernel's interrupt threads (50).
  static constexpr int priority = 20;

  // Locks memory and pins the process to the CPU it runs on.
  RealtimeScheduling();
  RealtimeScheduling(const RealtimeScheduling&) = delete;
  RealtimeScheduling& operator=(const RealtimeScheduling&) = delete;
  ~RealtimeScheduling();

  // Real-time priority on, and back off.
  void raise();
  void lower();

  // Asks for real-time priority once and drops it again, so that what the
  // system allows is known before the first masking; whoever asks tells of
  // it, and no note is left to take.
  void check_rights();

  bool raised() const { return raised_; }
  // Whether real-time priority is allowed (as far as asked) and memory is
  // locked.
  bool realtime_allowed() const { return fifo_allowed_; }
  bool memory_locked() const { return memory_locked_; }
  // What the system refused; empty when nothing.
  const std::string& refused() const { return refused_; }
  // The note on what the system refused, once raise() was first asked for;
  // empty when nothing was refused, or the note was taken before.
  std::string take_note();

 private:
  void refuse(const char* what, int error_number);

  bool fifo_allowed_ = true;
  bool memory_locked_ = false;
  bool raised_ = false;
  bool asked_ = false;  // raise() was called
  bool noted_ = false;
  std::string refused_;
};

}  // namespace host
