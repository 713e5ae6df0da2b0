/*
 * Reserves the run's working memory through state.sys and records addresses and capacities in
 * state.pipe, trying full sizes before short ones. The work area and the intermediate buffer have
 * no smaller size to fall back to.
 */
#include "frontend/buffers.h"

#include "messages.h"
#include "record.h"

namespace unvok {

namespace {

constexpr std::uint16_t work_area_size = 40977;
constexpr std::uint16_t out_normal_size = 40000;
constexpr std::uint16_t in_normal_size = 20000;
constexpr std::uint16_t mid_size = 20000;
constexpr std::uint16_t short_size = 5500;

[[noreturn]] void out_of_memory() { fail_loudly(not_enough_memory_text); }

void* reserve_or_fail(std::size_t size) {
  void* block = state.sys->reserve(size);
  if (block == nullptr) out_of_memory();
  return block;
}

}  // namespace

void reserve_buffers() {
  Services& sys = *state.sys;
  PipelineState& p = state.pipe;

  p.work_area = static_cast<std::uint8_t*>(reserve_or_fail(work_area_size));

  p.out.capacity = out_normal_size;
  void* out = sys.reserve(out_normal_size);
  if (out == nullptr) {
    p.out.capacity = short_size;
    out = reserve_or_fail(short_size);
  }
  p.out.data = static_cast<std::uint8_t*>(out);

  p.in_capacity = in_normal_size;
  void* in = sys.reserve(std::size_t{in_normal_size} + mid_size);
  if (in == nullptr) {
    p.in_capacity = short_size;
    // A full output buffer is released before the retry, so its 40000 bytes can serve the smaller
    // requests: 5500 for output, then 25500 for input and intermediate together.
    if (p.out.capacity == out_normal_size) {
      sys.release(p.out.data);
      p.out.capacity = short_size;
      p.out.data = static_cast<std::uint8_t*>(reserve_or_fail(short_size));
    }
    in = reserve_or_fail(std::size_t{short_size} + mid_size);
  }
  p.in_buf = static_cast<std::uint8_t*>(in);
  // Starts at offset 20000 of the shared block, or 5500 after the fall-back, so it has no release
  // of its own.
  p.mid.data = p.in_buf + p.in_capacity;
  p.mid.capacity = mid_size;
}

}  // namespace unvok
