// The scheduler's account of threads (/proc/.../schedstat): how long a
// thread waited, runnable, for a processor. A loaded machine adds only that
// wait to a thread's wall time; the rest, running or asleep, is the code's
// own doing. Without the account (no such file) every wait reads as zero.
#pragma once

#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// The waiting time so far in one thread's account file.
inline std::uint64_t queued_ns(const std::string& account) {
  std::ifstream in(account);
  std::uint64_t ran_ns = 0, waited_ns = 0;
  if (!(in >> ran_ns >> waited_ns)) return 0;
  return waited_ns;
}

// The threads of this process, by id.
inline std::vector<long> process_threads() {
  std::vector<long> ids;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ids.push_back(std::stol(entry->d_name));
    closedir(tasks);
  }
  return ids;
}

// The threads among `now` that are not among `before`: those started between
// the two looks.
inline std::vector<long> new_threads(const std::vector<long>& before, const std::vector<long>& now) {
  std::vector<long> started;
  for (long id : now) {
    bool known = false;
    for (long old : before) known = known || old == id;
    if (!known) started.push_back(id);
  }
  return started;
}

// Milliseconds the given threads of this process have waited for a
// processor so far, together (a thread that has ended counts nothing).
inline double queued_ms(const std::vector<long>& threads) {
  std::uint64_t ns = 0;
  for (long id : threads) ns += queued_ns("/proc/self/task/" + std::to_string(id) + "/schedstat");
  return static_cast<double>(ns) / 1e6;
}

// A stopwatch whose own_ms() is the wall time less the calling thread's
// waits for a processor since the start; used from the thread that made it.
class OwnTime {
 public:
  OwnTime() : queued_at_start_ns_(queued_ns(self)), start_(Clock::now()) {}

  // Milliseconds since the start on the wall clock.
  double wall_ms() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }

  double own_ms() const {
    const double wall = wall_ms();
    return wall - static_cast<double>(queued_ns(self) - queued_at_start_ns_) / 1e6;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr const char* self = "/proc/thread-self/schedstat";

  std::uint64_t queued_at_start_ns_;
  Clock::time_point start_;
};

}  // namespace testing_support
