// The cost of one status read of a host parallel port through ppdev, and of
// the bare system call it rests on (an ioctl on /dev/null that the kernel
// refuses at once).
//
// Usage: ppdev_status_bench DEVICE [READS]
// Prints the median of 9 rounds of READS reads (default 200,000) each.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "realport/host_clock.h"
#include "realport/ppdev_port.h"

namespace {

template <typename Read>
double median_ns_per_read(long reads, Read read) {
  std::vector<double> rounds;
  for (int round = 0; round < 9; ++round) {
    const std::uint64_t start = host::monotonic_ns();
    for (long i = 0; i < reads; ++i) read();
    rounds.push_back(static_cast<double>(host::monotonic_ns() - start) / static_cast<double>(reads));
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ppdev_status_bench DEVICE [READS]\n");
    return 2;
  }
  const long reads = argc > 2 ? std::atol(argv[2]) : 200'000;
  host::PpdevPort::Error error{};
  std::optional<host::PpdevPort> port = host::PpdevPort::open(argv[1], error);
  if (!port) {
    std::fprintf(stderr, "ppdev_status_bench: %s\n", host::describe(error, argv[1]).c_str());
    return 3;
  }
  volatile unsigned sink = 0;
  const double status_ns = median_ns_per_read(reads, [&] { sink = sink + port->read_status(); });
  const int null_fd = open("/dev/null", O_RDWR);
  const double syscall_ns = median_ns_per_read(reads, [&] {
    int unused = 0;
    sink = sink + static_cast<unsigned>(ioctl(null_fd, FIONREAD, &unused));
  });
  close(null_fd);
  std::printf("status read through ppdev: %.0f ns\n", status_ns);
  std::printf("bare ioctl system call:    %.0f ns\n", syscall_ns);
  return 0;
}
