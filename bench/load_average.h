// The machine's one-minute load average, which the benchmarks print beside
// their figures since the machine is shared; negative when it cannot be read.
#pragma once

#include <cstdio>

namespace bench {

inline double load_average() {
  double load = -1;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

}  // namespace bench
