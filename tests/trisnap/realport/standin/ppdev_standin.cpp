// A stand-in for the kernel's user-space parallel port device, for tests:
// preloaded into a process (LD_PRELOAD), it answers open, ioctl and close on
// one chosen path with the project's own device model, the digitizer and its
// camera, as if that path were a /dev/parportN with the digitizer plugged in.
// Every other path and descriptor goes to the C library untouched.
//
// Configured from the environment when the path is opened:
//   TRISNAP_STANDIN_PATH=PATH     the path answered (nothing is answered
//                                 without it)
//   TRISNAP_STANDIN_SCENE=FILE    a binary PGM or PPM the camera sees
//                                 (otherwise the built-in moving scene)
//   TRISNAP_STANDIN_STALLS=COUNT,MIN_US,MAX_US,EVERY[,SEED]
//                                 COUNT pauses of MIN_US to MAX_US, each
//                                 call pausing with chance 1/EVERY until all
//                                 are made, before or after its access
//   TRISNAP_STANDIN_REQUEST_PAUSE=US
//                                 a pause of US after every sample request
//                                 (AUTO FEED falling with INIT set), as from
//                                 a port too slow for the digitizer
//   TRISNAP_STANDIN_COMMIT_PAUSE=US
//                                 a pause of US right after every commit of
//                                 strobed pixel-count bytes (control 0x03 to
//                                 0x09), so that the program cannot tell when
//                                 a genlock happened to better than US
//   TRISNAP_STANDIN_PACE=PERCENT  the digitizer and its camera run at PERCENT
//                                 of the clock's pace (90: every field and
//                                 line lasts 100/90 as long), as a camera
//                                 slower than the digitizer's model
//   TRISNAP_STANDIN_STATUS=BYTE   no digitizer behind the port: every status
//                                 read gives BYTE (0x78: lines pulled up,
//                                 nothing driving them)
//   TRISNAP_STANDIN_FAIL=permission|claimed
//                                 open fails with EACCES, or PPCLAIM sleeps
//                                 (as for a port another program holds) until
//                                 a signal ends it with EINTR
// and, read at the first clock reading of the process:
//   TRISNAP_STANDIN_CLOCK=virtual the model runs on a virtual clock that
//                                 also answers the process's
//                                 clock_gettime(CLOCK_MONOTONIC): each ioctl
//                                 takes 1 us, each clock reading 20 ns, a
//                                 pause its length; while the device is open
//                                 a clock reading may pause too, as the
//                                 process may stop anywhere. A sleep on the
//                                 monotonic clock (nanosleep, clock_nanosleep)
//                                 passes its length at once. Runs are
//                                 deterministic.
//   otherwise                     the model runs on the wall clock (the
//                                 monotonic clock) and every call also makes
//                                 a real system call (the ioctl on a
//                                 descriptor of /dev/null), so the timing is
//                                 not flattered; pauses spin.
//
// The model sees register values as ppdev passes them: PPWCONTROL and
// PPWDATA bytes as written, PPRSTATUS the status byte as the register shows
// it; PPRCONTROL and PPRDATA answer the last bytes written.
#include "realport/standin/ppdev_standin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/clock.h"
#include "emulator/digitizer.h"
#include "emulator/scene.h"
#include "emulator/still_scene.h"
#include "emulator/test_scene.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using OpenFn = int (*)(const char*, int, ...);
using IoctlFn = int (*)(int, unsigned long, ...);
using CloseFn = int (*)(int);
using ClockGettimeFn = int (*)(clockid_t, timespec*);

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

OpenFn real_open() {
  static const OpenFn fn = next<OpenFn>("open");
  return fn;
}
IoctlFn real_ioctl() {
  static const IoctlFn fn = next<IoctlFn>("ioctl");
  return fn;
}
CloseFn real_close() {
  static const CloseFn fn = next<CloseFn>("close");
  return fn;
}
ClockGettimeFn real_clock_gettime() {
  static const ClockGettimeFn fn = next<ClockGettimeFn>("clock_gettime");
  return fn;
}

std::uint64_t wall_ns() {
  timespec t{};
  real_clock_gettime()(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(t.tv_nsec);
}

constexpr std::uint64_t virtual_call_ns = 1000;
constexpr std::uint64_t virtual_reading_ns = 20;

// The process's monotonic clock as the stand-in answers it.
struct TimeSource {
  bool virtual_clock;
  std::uint64_t virtual_ns = 1'000'000'000;

  static TimeSource& get() {
    static TimeSource source{[] {
      const char* mode = std::getenv("TRISNAP_STANDIN_CLOCK");
      return mode != nullptr && std::strcmp(mode, "virtual") == 0;
    }()};
    return source;
  }
  std::uint64_t now() const { return virtual_clock ? virtual_ns : wall_ns(); }
  void pass(std::uint64_t ns) {
    if (virtual_clock) {
      virtual_ns += ns;
    } else {
      const std::uint64_t until = wall_ns() + ns;
      while (wall_ns() < until) {
      }
    }
  }
};

struct Stalls {
  std::size_t left = 0;
  std::uint64_t min_ns = 0;
  std::uint64_t max_ns = 0;
  std::uint64_t every = 1;
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::size_t made = 0;
  std::uint64_t total_ns = 0;

  std::uint64_t random() {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0, or the length of a pause this call makes.
  std::uint64_t draw() {
    if (left == 0 || random() % every != 0) return 0;
    --left;
    ++made;
    const std::uint64_t ns = min_ns + (max_ns > min_ns ? random() % (max_ns - min_ns + 1) : 0);
    total_ns += ns;
    return ns;
  }
};

// The open device: the digitizer on a clock of its own, moved to the time
// source before every access.
struct Device {
  int fd = -1;
  bool claimed = false;
  bool claim_sleeps = false;
  std::uint8_t data = 0;
  std::uint8_t control = 0;
  emulator::Clock clock;
  std::uint64_t origin_ns = 0;
  std::unique_ptr<emulator::Scene> scene;
  std::unique_ptr<emulator::Digitizer> digitizer;
  Stalls stalls;
  std::uint64_t request_pause_ns = 0;
  std::uint64_t commit_pause_ns = 0;
  std::uint64_t pace_percent = 100;
  std::optional<std::uint8_t> fixed_status;
  bool recording = false;
  std::vector<TrisnapStandinCall> calls;

  void catch_up() {
    const std::uint64_t t = (TimeSource::get().now() - origin_ns) * pace_percent / 100;
    if (t > clock.now_ns()) clock.advance_ns(t - clock.now_ns());
  }
};

// Made at the first use; the clock reading below must not make it (its
// construction reads the clock).
Device* made_device = nullptr;

Device& device() {
  if (made_device == nullptr) made_device = new Device;
  return *made_device;
}

bool configured_path(const char* path) {
  const char* chosen = std::getenv("TRISNAP_STANDIN_PATH");
  return chosen != nullptr && path != nullptr && std::strcmp(chosen, path) == 0;
}

void read_stalls(Stalls& s) {
  const char* setting = std::getenv("TRISNAP_STANDIN_STALLS");
  s = Stalls{};
  if (setting == nullptr) return;
  unsigned long long count = 0, min_us = 0, max_us = 0, every = 1, seed = 1;
  if (std::sscanf(setting, "%llu,%llu,%llu,%llu,%llu", &count, &min_us, &max_us, &every, &seed) < 4) {
    std::fprintf(stderr, "ppdev stand-in: bad TRISNAP_STANDIN_STALLS %s\n", setting);
    std::exit(2);
  }
  s.left = count;
  s.min_ns = min_us * 1000;
  s.max_ns = max_us * 1000;
  s.every = every == 0 ? 1 : every;
  s.state ^= seed * 0xD1B54A32D192ED03ull;
}

int open_device(int flags) {
  Device& d = device();
  const char* fail = std::getenv("TRISNAP_STANDIN_FAIL");
  if (fail != nullptr && std::strcmp(fail, "permission") == 0) {
    errno = EACCES;
    return -1;
  }
  if (d.fd >= 0) {
    errno = EBUSY;
    return -1;
  }
  const int fd = real_open()("/dev/null", flags & O_CLOEXEC ? O_RDWR | O_CLOEXEC : O_RDWR);
  if (fd < 0) return -1;
  std::unique_ptr<emulator::Scene> scene = std::make_unique<emulator::TestScene>();
  if (const char* path = std::getenv("TRISNAP_STANDIN_SCENE"); path != nullptr && *path != '\0') {
    std::string error;
    std::optional<emulator::StillScene> loaded = emulator::StillScene::load(path, error);
    if (!loaded) {
      std::fprintf(stderr, "ppdev stand-in: scene %s: %s\n", path, error.c_str());
      std::exit(2);
    }
    scene = std::make_unique<emulator::StillScene>(std::move(*loaded));
  }
  d.fd = fd;
  d.claimed = false;
  d.claim_sleeps = fail != nullptr && std::strcmp(fail, "claimed") == 0;
  d.data = 0;
  d.control = 0;
  const char* pace = std::getenv("TRISNAP_STANDIN_PACE");
  d.pace_percent = pace != nullptr ? std::strtoull(pace, nullptr, 10) : 100;
  if (d.pace_percent == 0) {
    std::fprintf(stderr, "ppdev stand-in: bad TRISNAP_STANDIN_PACE %s\n", pace);
    std::exit(2);
  }
  d.origin_ns = TimeSource::get().now() - d.clock.now_ns() * 100 / d.pace_percent;
  const char* status = std::getenv("TRISNAP_STANDIN_STATUS");
  d.fixed_status.reset();
  if (status != nullptr && *status != '\0')
    d.fixed_status = static_cast<std::uint8_t>(std::strtoul(status, nullptr, 0));
  d.scene = std::move(scene);
  d.digitizer = std::make_unique<emulator::Digitizer>(d.clock, *d.scene);
  read_stalls(d.stalls);
  const char* request_pause = std::getenv("TRISNAP_STANDIN_REQUEST_PAUSE");
  d.request_pause_ns = request_pause != nullptr ? std::strtoull(request_pause, nullptr, 10) * 1000 : 0;
  const char* commit_pause = std::getenv("TRISNAP_STANDIN_COMMIT_PAUSE");
  d.commit_pause_ns = commit_pause != nullptr ? std::strtoull(commit_pause, nullptr, 10) * 1000 : 0;
  return fd;
}

void record(Device& d, unsigned long request, std::uint8_t value) {
  if (d.recording) d.calls.push_back({request, value, d.clock.now_ns()});
}

// Sleeps as the kernel's claim does for a port another program holds: until
// a signal comes (a real sleep, also on the virtual clock).
int sleep_in_claim() {
  using NanosleepFn = int (*)(const timespec*, timespec*);
  static const NanosleepFn real_nanosleep = next<NanosleepFn>("nanosleep");
  for (;;) {
    timespec second{1, 0};
    if (real_nanosleep(&second, nullptr) != 0 && errno == EINTR) return -1;
  }
}

int device_ioctl(Device& d, unsigned long request, void* arg) {
  TimeSource& time = TimeSource::get();
  if (time.virtual_clock) time.virtual_ns += virtual_call_ns;
  else real_ioctl()(d.fd, request, arg);  // the system call a real device costs
  const std::uint64_t stall = d.stalls.draw();
  const bool stall_first = stall != 0 && (d.stalls.random() & 1) != 0;
  if (stall_first) time.pass(stall);
  d.catch_up();
  auto* byte = static_cast<std::uint8_t*>(arg);
  int result = 0;
  const bool register_access = request == PPWDATA || request == PPWCONTROL ||
                               request == PPRSTATUS || request == PPRCONTROL || request == PPRDATA;
  if (register_access && !d.claimed) request = 0;  // the kernel refuses an unclaimed port
  switch (request) {
    case PPCLAIM:
      if (d.claim_sleeps) return sleep_in_claim();
      d.claimed = true;
      record(d, request, 0);
      break;
    case PPRELEASE:
      d.claimed = false;
      record(d, request, 0);
      break;
    case PPWDATA:
      d.data = *byte;
      d.digitizer->data_written(d.data);
      record(d, request, d.data);
      break;
    case PPWCONTROL: {
      const bool sample_request = (d.control & 0x02) != 0 && (*byte & 0x02) == 0 && (*byte & 0x04) != 0;
      const bool count_commit = d.control == 0x03 && *byte == 0x09;
      d.control = *byte;
      d.digitizer->control_written(d.control);
      record(d, request, d.control);
      if (sample_request) time.pass(d.request_pause_ns);
      if (count_commit) time.pass(d.commit_pause_ns);
      break;
    }
    case PPRSTATUS:
      *byte = d.fixed_status ? *d.fixed_status
                             : static_cast<std::uint8_t>(d.digitizer->status() & 0xF8);
      record(d, request, *byte);
      break;
    case PPRCONTROL: *byte = d.control; break;
    case PPRDATA: *byte = d.data; break;
    default:
      errno = EINVAL;
      result = -1;
      break;
  }
  if (stall != 0 && !stall_first) time.pass(stall);
  return result;
}

int open_path(const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) mode = static_cast<mode_t>(va_arg(args, int));
  if (configured_path(path)) return open_device(flags);
  return real_open()(path, flags, mode);
}

}  // namespace

STANDIN_EXPORT int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = open_path(path, flags, args);
  va_end(args);
  return fd;
}

STANDIN_EXPORT int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = open_path(path, flags, args);
  va_end(args);
  return fd;
}

STANDIN_EXPORT int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  Device& d = device();
  if (fd >= 0 && fd == d.fd) return device_ioctl(d, request, arg);
  return real_ioctl()(fd, request, arg);
}

STANDIN_EXPORT int close(int fd) {
  Device& d = device();
  if (fd >= 0 && fd == d.fd) {
    d.fd = -1;
    d.claimed = false;
    d.digitizer.reset();
  }
  return real_close()(fd);
}

STANDIN_EXPORT int clock_gettime(clockid_t id, timespec* t) {
  TimeSource& time = TimeSource::get();
  if (!time.virtual_clock || id != CLOCK_MONOTONIC) return real_clock_gettime()(id, t);
  time.virtual_ns += virtual_reading_ns;
  if (made_device != nullptr && made_device->fd >= 0) time.virtual_ns += made_device->stalls.draw();
  t->tv_sec = static_cast<time_t>(time.virtual_ns / 1'000'000'000u);
  t->tv_nsec = static_cast<long>(time.virtual_ns % 1'000'000'000u);
  return 0;
}

namespace {

// A sleep on the virtual clock: its length passes at once.
int virtual_sleep(const timespec* length) {
  if (length->tv_sec < 0 || length->tv_nsec < 0 || length->tv_nsec >= 1'000'000'000) return EINVAL;
  TimeSource::get().virtual_ns += static_cast<std::uint64_t>(length->tv_sec) * 1'000'000'000u +
                                  static_cast<std::uint64_t>(length->tv_nsec);
  return 0;
}

using ClockNanosleepFn = int (*)(clockid_t, int, const timespec*, timespec*);

}  // namespace

STANDIN_EXPORT int nanosleep(const timespec* length, timespec* left) {
  using NanosleepFn = int (*)(const timespec*, timespec*);
  static const NanosleepFn real = next<NanosleepFn>("nanosleep");
  if (!TimeSource::get().virtual_clock) return real(length, left);
  const int error = virtual_sleep(length);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

STANDIN_EXPORT int clock_nanosleep(clockid_t id, int flags, const timespec* length, timespec* left) {
  static const ClockNanosleepFn real = next<ClockNanosleepFn>("clock_nanosleep");
  TimeSource& time = TimeSource::get();
  if (!time.virtual_clock || id != CLOCK_MONOTONIC) return real(id, flags, length, left);
  if ((flags & TIMER_ABSTIME) == 0) return virtual_sleep(length);
  const std::uint64_t until = static_cast<std::uint64_t>(length->tv_sec) * 1'000'000'000u +
                              static_cast<std::uint64_t>(length->tv_nsec);
  if (until > time.virtual_ns) time.virtual_ns = until;
  return 0;
}

STANDIN_EXPORT void trisnap_standin_record(int on) {
  Device& d = device();
  d.recording = on != 0;
  if (d.recording) d.calls.clear();
}

STANDIN_EXPORT const TrisnapStandinCall* trisnap_standin_calls(std::size_t* count) {
  *count = device().calls.size();
  return device().calls.data();
}

STANDIN_EXPORT std::size_t trisnap_standin_stalls(std::uint64_t* total_ns) {
  if (total_ns != nullptr) *total_ns = device().stalls.total_ns;
  return device().stalls.made;
}

STANDIN_EXPORT int trisnap_standin_open() { return device().fd >= 0 ? 1 : 0; }
