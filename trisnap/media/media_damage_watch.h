// Damage to an input and where it was cut, as the reader of one input finds
// them while it reads on from the input's start (after a move to a key
// frame, decoders complain of the references they lack): a packet the
// decoder refuses, a frame it marks as decoded with errors, a packet the
// demuxer marks as corrupt, and an error the decoder reports to the
// libraries' log about a packet. Which packet a complaint is about is known
// from the time stamp handed in with it (reordered_opaque, which the
// decoder's threads carry along with their packet). Such a packet is only
// suspected of damage until the input is read on past it; one that ends the
// input is where the file was cut.
//
// Time stamps are in the stream's time base. Everything but the complaints
// from the log is the decoding thread's.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <limits>
#include <optional>

namespace host {

class DamageWatch {
 public:
  // The libraries' log: a decoder's error marks the packet it decodes, for
  // the watch its codec context's opaque points to. Nothing is printed.
  static void on_log(void* context, int level, const char* format, va_list arguments);

  // Looks for damage from the input's start, which the container states is
  // stated_ns long, if it states a length.
  void start(std::optional<std::uint64_t> stated_ns);
  // The input was moved to a key frame: nothing is looked for until
  // from_start().
  void moved();
  // The input was moved back to its first frame: damage is looked for again.
  void from_start();

  // Damage at the packet of time stamp `ts` (AV_NOPTS_VALUE: not known;
  // the frame decoded next is taken).
  void suspect(std::int64_t ts);
  // A packet of the stream, of time stamp `ts`, was read; `corrupt` when the
  // demuxer marks it cut off or corrupt.
  void packet(std::int64_t ts, bool corrupt);
  // A frame of time stamp `ts` and time time_ns was decoded, `marked` when
  // the decoder marks it damaged; the time stamp of the damage read past
  // since the frame before, if any.
  std::optional<std::int64_t> frame(std::int64_t ts, std::uint64_t time_ns, bool marked);
  // At the end of the input, frames interval_ns apart: whether it was cut,
  // its last packet cut off or its end well before the stated length.
  bool cut(std::uint64_t interval_ns) const;

 private:
  // Takes in what the decoder complained of since the last look.
  void take_complaints();
  // A packet after the suspected damage was read: it was damage.
  void confirm();

  static constexpr std::int64_t no_complaint = std::numeric_limits<std::int64_t>::max();
  // the earliest time stamp complained of since the last look; set by the
  // decoder's threads
  std::atomic<std::int64_t> complaint_ts_{no_complaint};
  // the length the container states, if it states one
  std::optional<std::uint64_t> stated_ns_;
  bool watching_ = true;
  bool damage_unplaced_ = false;             // damage whose packet is not known
  std::optional<std::int64_t> suspect_ts_;   // damage not yet read past
  std::optional<std::int64_t> damage_ts_;    // damage read past, not yet handed out
  bool last_packet_corrupt_ = false;         // the packet last read was cut off or corrupt
  std::optional<std::uint64_t> last_frame_ns_;  // the latest frame's time
};

}  // namespace host
