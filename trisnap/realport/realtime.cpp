#include "realport/realtime.h"

#include <sched.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

RealtimeScheduling::RealtimeScheduling() {
  if (mlockall(MCL_CURRENT | MCL_FUTURE) != 0) refuse("memory locking", errno);
  const int cpu = sched_getcpu();
  cpu_set_t one;
  CPU_ZERO(&one);
  if (cpu >= 0) CPU_SET(static_cast<unsigned>(cpu), &one);
  if (cpu < 0 || sched_setaffinity(0, sizeof one, &one) != 0) refuse("CPU pinning", errno);
}

RealtimeScheduling::~RealtimeScheduling() { lower(); }

void RealtimeScheduling::raise() {
  if (!fifo_allowed_ || raised_) return;
  sched_param param{};
  param.sched_priority = priority;
  if (sched_setscheduler(0, SCHED_FIFO, &param) != 0) {
    fifo_allowed_ = false;
    refuse("real-time priority", errno);
    note_once();
    return;
  }
  raised_ = true;
  note_once();
}

void RealtimeScheduling::lower() {
  if (!raised_) return;
  sched_param param{};
  sched_setscheduler(0, SCHED_OTHER, &param);
  raised_ = false;
}

void RealtimeScheduling::refuse(const char* what, int error_number) {
  if (!refused_.empty()) refused_ += ", ";
  refused_ += what;
  refused_ += " (";
  refused_ += std::strerror(error_number);
  refused_ += ")";
}

// Said at the first capture rather than at start-up, when the user is
// watching the captures.
void RealtimeScheduling::note_once() {
  if (noted_ || refused_.empty()) return;
  noted_ = true;
  std::fprintf(stderr, "trisnap: no %s; samples may be late more often and be taken again\n",
               refused_.c_str());
}

}  // namespace host
