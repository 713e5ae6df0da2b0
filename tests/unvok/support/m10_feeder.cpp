/*
 * Builds a small archive in memory (lead bytes, the entry's data, the trailer) and feeds it load
 * by load to one method-10 decoder. Each pass puts new bytes behind those kept from the pass
 * before, calls decode, moves the kept rest to the front and takes what was used off the entry's
 * remaining size. What the decoder passes on goes through mid to the recording expander, whose
 * records fill the result after the loop.
 */
#include "m10_feeder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "method10/window.h"
#include "support/recording_expander.h"

namespace m10test {

namespace {

// Must not fall below Method10Decoder::work_area_bytes: that many bytes from the start are copied
// into the result after each decode.
constexpr std::size_t work_area_size = 40977;

}  // namespace

FeedResult feed_method10(std::span<const std::uint8_t> stream, const FeedPlan& plan) {
  using unvok::Method10Decoder;
  FeedResult result;

  std::vector<std::uint8_t> archive(plan.lead, 0xEE);
  archive.insert(archive.end(), stream.begin(), stream.end());
  archive.insert(archive.end(), plan.trailer.begin(), plan.trailer.end());

  std::vector<std::uint8_t> in_buf(plan.in_capacity);
  std::vector<std::uint8_t> mid_buf(plan.mid_capacity);
  std::vector<std::uint8_t> work_area(work_area_size, 0xA5);
  unvok::MidBuffer mid{mid_buf.data(), 0, static_cast<std::uint16_t>(plan.mid_capacity)};
  vok_test::RecordingExpander next;
  auto decoder = std::make_unique<Method10Decoder>();

  std::size_t left = plan.claimed_size == static_cast<std::size_t>(-1) ? stream.size()
                                                                       : plan.claimed_size;
  decoder->begin_entry(work_area.data());

  std::size_t next_byte = 0;   // archive offset of the next byte to load
  std::size_t carried = 0;     // bytes kept at the start of in_buf
  std::size_t load = 0;
  bool first = true;
  for (;;) {
    // The sizes are used in rotation, so the list must hold at least one.
    std::size_t wanted = plan.load_sizes[load++ % plan.load_sizes.size()];
    std::size_t room = plan.in_capacity - carried;
    if (wanted == 0) wanted = room;
    if (first) wanted += plan.lead;   // the header comes with the first load
    wanted = std::min(wanted, room);
    std::size_t got = std::min(wanted, archive.size() - next_byte);
    if (got == 0 && !first) break;   // the archive has ended: the entry is done
    std::memcpy(in_buf.data() + carried, archive.data() + next_byte, got);
    next_byte += got;
    const std::size_t in_count = carried + got;
    const std::size_t in_pos = first ? plan.lead : 0;
    first = false;

    const std::size_t held = in_count - in_pos;
    // With the default plan and a 100-byte stream the first load is 29 + 100 + 2 = 131 bytes:
    // in_pos is 29, the entry's data ends at 129, the buffer at 131, and the last value is true
    // since left (100) fits in held (102).
    const unvok::Chunk chunk{in_buf.data(), static_cast<std::uint16_t>(in_pos),
                             static_cast<std::uint16_t>(in_pos + std::min(held, left)),
                             static_cast<std::uint16_t>(in_count), left <= held};
    const std::size_t kept_from = decoder->decode(chunk, mid, next);
    const std::size_t kept = in_count - kept_from;
    std::memmove(in_buf.data(), in_buf.data() + kept_from, kept);
    result.kept.push_back(kept);
    result.window_pos = decoder->window_pos();
    result.window.assign(work_area.begin(), work_area.begin() + Method10Decoder::work_area_bytes);

    // Kept bytes are handed over again with the next load, so they still count in left.
    std::size_t consumed = in_count - in_pos - kept;
    if (left <= consumed) break;
    left -= consumed;
    carried = kept;
  }
  if (plan.finish) {
    decoder->finish(mid, next);
  } else {
    result.waiting.assign(mid.data, mid.data + mid.count);
  }
  result.output = next.output;
  result.expander_calls = next.hand_overs.size();
  for (std::size_t piece : next.hand_overs) result.largest_piece = std::max(result.largest_piece, piece);
  return result;
}

}  // namespace m10test
