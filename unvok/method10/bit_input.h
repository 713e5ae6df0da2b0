// Bit input of the method-10 decoder.
//
// The decoder reads its bit stream straight from the input buffer, most
// significant bit first, one byte at a time into a 32-bit buffer. Near the end
// of the bytes the buffer holds it stops early and leaves the unread tail (at
// most three bytes) to be kept over the refill, so that the next load
// continues the stream without a gap.
//
// A BitInput is a value: the decoding loop works on a local copy, which the
// compiler keeps in registers, and puts it back into the decoder when it
// hands output on or returns. Every read is inline, since it runs for every
// bit of the stream. The buffer is refilled when it runs short: below 8 bits
// for a peek or a multi-bit read, empty for a single bit. top_up() fills it
// further ahead, but only with bytes before quick_end, which neither end the
// chunk nor reach the stop point: every byte from there on is still fetched
// at the same place in the stream, so where a call stops and which bytes are
// kept do not change.
#pragma once

#include <algorithm>
#include <cstdint>

#include "handoff/handoff.h"

namespace unvok {

class BitInput {
 public:
  // The most bytes kept over a refill.
  static constexpr unsigned most_kept = 3;

  // Empties the bit buffer; once per entry.
  void begin_entry() {
    buffer_ = 0;
    count_ = 0;
  }

  // Takes the chunk of this load and sets its stop point. The bit buffer
  // keeps what the last load left in it.
  void start(const Chunk& in) {
    in_ = in.buffer;
    read_pos_ = in.begin;
    chunk_end_ = in.end;
    keep_tail_ = false;
    stop_ = in.end == in.begin;
    if (in.data_ends) {
      // The rest of the entry's data is in the buffer, ending inside it or
      // exactly at its end: nothing follows to wait for, so the stop point
      // lies beyond every byte of the chunk.
      stop_point_ = in.held + 1u;
    } else {
      // More may follow after the next refill, even when the buffer holds
      // three bytes or fewer (a short read): then all of them are kept.
      stop_point_ = in.held > most_kept ? in.held - most_kept : 0u;
    }
    const unsigned before_stop = stop_point_ > 0 ? stop_point_ - 1u : 0u;
    quick_end_ = std::min(chunk_end_, before_stop);
    check_stop();
  }

  // The decoding loop ends before the next symbol: the stop point has been
  // reached, or the chunk has run out.
  bool stopped() const { return stop_; }

  // Where the bytes kept for the next load begin: the first byte never
  // fetched once the stop point was reached, else the end of what the buffer
  // holds (nothing kept).
  std::uint16_t kept_from(const Chunk& in) const {
    return static_cast<std::uint16_t>(keep_tail_ ? read_pos_ : in.held);
  }

  // The next bit of the stream, 0 or 1.
  unsigned bit() {
    if (count_ == 0) refill();
    const std::uint32_t b = buffer_ >> 31;
    buffer_ <<= 1;
    --count_;
    return b;
  }

  // The next 8 bits of the stream, not taken.
  unsigned peek8() {
    if (count_ < 8) refill();
    return buffer_ >> 24;
  }

  // Takes the next n bits (1 to 8), first bit most significant.
  unsigned bits(unsigned n) {
    if (count_ < 8) refill();
    const std::uint32_t value = buffer_ >> (32 - n);
    buffer_ <<= n;
    count_ -= n;
    return value;
  }

  // Fetches bytes before quick_end while the buffer has room for one.
  void top_up() {
    while (count_ <= 24 && read_pos_ < quick_end_) {
      buffer_ |= static_cast<std::uint32_t>(in_[read_pos_++]) << (24 - count_);
      count_ += 8;
    }
  }

  // The bits the buffer holds, unread.
  unsigned held() const { return count_; }

  // The next n bits (1 to 16) of those held, not taken; then skip(n) takes
  // them. Neither fetches: the caller has checked held().
  unsigned peek_held(unsigned n) const { return buffer_ >> (32 - n); }
  void skip(unsigned n) {
    buffer_ <<= n;
    count_ -= n;
  }

 private:
  // Puts the next byte of the chunk below the unread bits. At the chunk's end
  // it adds eight zero bits instead and sets stop.
  void refill() {
    if (read_pos_ < quick_end_) {
      // Neither the chunk's end nor the stop point is near.
      buffer_ |= static_cast<std::uint32_t>(in_[read_pos_++]) << (24 - count_);
      count_ += 8;
      return;
    }
    if (read_pos_ == chunk_end_) {
      // Missing bits read as 0; the bits below the unread ones already are 0.
      count_ += 8;
      stop_ = true;
      return;
    }
    buffer_ |= static_cast<std::uint32_t>(in_[read_pos_++]) << (24 - count_);
    count_ += 8;
    check_stop();
  }

  // The stop-point check, made at the start and after every byte fetched
  // past quick_end.
  void check_stop() {
    if (read_pos_ >= stop_point_) {
      keep_tail_ = true;
      stop_ = true;
    }
  }

  // bit accumulator (kept from one load to the next)
  std::uint32_t buffer_ = 0;  // unread bits at the top, in stream order; the rest 0
  unsigned count_ = 0;        // number of unread bits in buffer_, at most 32

  // current chunk (set anew by every start)
  const std::uint8_t* in_ = nullptr;  // the input buffer
  unsigned read_pos_ = 0;             // buffer offset of the next byte to fetch
  unsigned chunk_end_ = 0;            // end of this entry's bytes in this load
  unsigned stop_point_ = 0;           // fetching at or beyond it keeps the rest for the next load
  unsigned quick_end_ = 0;            // below it a fetch meets neither chunk_end_ nor stop_point_
  bool keep_tail_ = false;            // stop_point_ was reached: the unfetched bytes are kept
  bool stop_ = false;                 // the decoding loop ends before the next symbol
};

}  // namespace unvok
