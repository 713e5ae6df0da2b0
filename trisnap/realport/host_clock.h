// Time on the host computer: the monotonic clock, and pauses that spin on it.
//
// The monotonic clock is read with clock_gettime(CLOCK_MONOTONIC), which the
// C library answers from the kernel's shared page without a system call, in
// a few tens of nanoseconds. Pauses shorter than a scheduler tick cannot be
// slept reliably, so every pause busy-waits: it returns as soon as the clock
// has moved on by at least the asked length, and late only by however long
// the process was stopped meanwhile.
#pragma once

#include <cstdint>

namespace host {

// Nanoseconds of the monotonic clock since an arbitrary, fixed origin.
std::uint64_t monotonic_ns();

// Spins until monotonic_ns() has passed `deadline_ns`.
void spin_until_ns(std::uint64_t deadline_ns);

// Spins for at least `ns` nanoseconds.
inline void spin_ns(std::uint64_t ns) { spin_until_ns(monotonic_ns() + ns); }

}  // namespace host
