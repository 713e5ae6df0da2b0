#include "media/media_damage_watch.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace host {

namespace {

// How much shorter than the length its container states an input may end
// before it counts as cut: the larger of this and three frame intervals, as
// a stream's stated length and its last frame's end often differ by a frame
// or two.
constexpr std::uint64_t cut_margin_ns = 500'000'000;

}  // namespace

void DamageWatch::on_log(void* context, int level, const char*, va_list) {
  // Messages are the reader's own: nothing is printed.
  if (context == nullptr || level > AV_LOG_ERROR) return;
  if (*static_cast<const AVClass* const*>(context) != avcodec_get_class()) return;
  const auto* codec = static_cast<const AVCodecContext*>(context);
  if (codec->opaque == nullptr) return;
#if LIBAVCODEC_VERSION_MAJOR < 60
  const std::int64_t ts = codec->reordered_opaque;
#else
  const std::int64_t ts = AV_NOPTS_VALUE;
#endif
  std::atomic<std::int64_t>& earliest = static_cast<DamageWatch*>(codec->opaque)->complaint_ts_;
  std::int64_t seen = earliest.load();
  while (ts < seen && !earliest.compare_exchange_weak(seen, ts)) {
  }
}

void DamageWatch::start(std::optional<std::uint64_t> stated_ns) {
  stated_ns_ = stated_ns;
  watching_ = true;
  damage_unplaced_ = false;
  suspect_ts_.reset();
  damage_ts_.reset();
  last_packet_corrupt_ = false;
  last_frame_ns_.reset();
  complaint_ts_.store(no_complaint);
}

void DamageWatch::moved() {
  watching_ = false;
  damage_unplaced_ = false;
  suspect_ts_.reset();
  damage_ts_.reset();
  last_packet_corrupt_ = false;
  complaint_ts_.store(no_complaint);
}

void DamageWatch::from_start() {
  watching_ = true;
  last_frame_ns_.reset();
}

void DamageWatch::suspect(std::int64_t ts) {
  if (!watching_) return;
  if (ts == AV_NOPTS_VALUE) damage_unplaced_ = true;
  else if (!suspect_ts_ || ts < *suspect_ts_) suspect_ts_ = ts;
}

void DamageWatch::packet(std::int64_t ts, bool corrupt) {
  take_complaints();
  last_packet_corrupt_ = corrupt;
  if (last_packet_corrupt_) suspect(ts);
  else confirm();
}

std::optional<std::int64_t> DamageWatch::frame(std::int64_t ts, std::uint64_t time_ns, bool marked) {
  last_frame_ns_ = std::max(last_frame_ns_.value_or(0), time_ns);
  take_complaints();
  if (marked || std::exchange(damage_unplaced_, false)) suspect(ts);
  return std::exchange(damage_ts_, std::nullopt);
}

bool DamageWatch::cut(std::uint64_t interval_ns) const {
  const std::uint64_t margin = std::max(cut_margin_ns, 3 * interval_ns);
  const std::uint64_t reached = last_frame_ns_.value_or(0) + interval_ns;
  return last_packet_corrupt_ || (stated_ns_ && reached + margin < *stated_ns_);
}

void DamageWatch::take_complaints() {
  const std::int64_t ts = complaint_ts_.exchange(no_complaint);
  if (ts != no_complaint) suspect(ts);
}

void DamageWatch::confirm() {
  if (!suspect_ts_) return;
  if (!damage_ts_ || *suspect_ts_ < *damage_ts_) damage_ts_ = suspect_ts_;
  suspect_ts_.reset();
}

}  // namespace host
