#include "realport/realtime.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace host {

namespace {

// The capability that lifts the locked-memory limit.
constexpr unsigned CAP_IPC_LOCK_BIT = 14;

bool may_lock_without_limit() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    const unsigned long long effective = std::stoull(line.substr(7), nullptr, 16);
    return ((effective >> CAP_IPC_LOCK_BIT) & 1u) != 0;
  }
  return false;
}

// Whether pages the process maps later can be locked as they come: with
// them locked (MCL_FUTURE) under a locked-memory limit, an allocation that
// passes the limit fails instead of being made unlocked.
bool later_pages_lockable() {
  rlimit limit{};
  if (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY) return true;
  return may_lock_without_limit();
}

}  // namespace

RealtimeScheduling::RealtimeScheduling() {
  const int later = later_pages_lockable() ? MCL_FUTURE : 0;
  memory_locked_ = mlockall(MCL_CURRENT | later) == 0;
  if (!memory_locked_) refuse("memory locking", errno);
  const int cpu = sched_getcpu();
  cpu_set_t one;
  CPU_ZERO(&one);
  if (cpu >= 0) CPU_SET(static_cast<unsigned>(cpu), &one);
  if (cpu < 0 || sched_setaffinity(0, sizeof one, &one) != 0) refuse("CPU pinning", errno);
}

RealtimeScheduling::~RealtimeScheduling() { lower(); }

void RealtimeScheduling::raise() {
  asked_ = true;
  if (!fifo_allowed_ || raised_) return;
  sched_param param{};
  param.sched_priority = priority;
  if (sched_setscheduler(0, SCHED_FIFO, &param) != 0) {
    fifo_allowed_ = false;
    refuse("real-time priority", errno);
    return;
  }
  raised_ = true;
}

void RealtimeScheduling::lower() {
  if (!raised_) return;
  sched_param param{};
  sched_setscheduler(0, SCHED_OTHER, &param);
  raised_ = false;
}

void RealtimeScheduling::check_rights() {
  raise();
  lower();
  noted_ = true;
}

void RealtimeScheduling::refuse(const char* what, int error_number) {
  if (!refused_.empty()) refused_ += ", ";
  refused_ += what;
  refused_ += " (";
  refused_ += std::strerror(error_number);
  refused_ += ")";
}

// Told at the first capture rather than at start-up, when the user is
// watching the captures.
std::string RealtimeScheduling::take_note() {
  if (!asked_ || noted_ || refused_.empty()) return {};
  noted_ = true;
  return "no " + refused_ + "; samples may be late more often and be taken again";
}

}  // namespace host
