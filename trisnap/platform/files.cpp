/*
 * Sends the program's file opening to the binding's file system, and implements the host's one
 * with std::fopen.
 */
#include "platform/files.h"

#include "platform/machine_binding.h"

namespace platform {

std::FILE* HostFileSystem::open(const char* name, const char* mode) {
  return std::fopen(name, mode);
}

}  // namespace platform

namespace files {

std::FILE* open(const char* name, const char* mode) {
  return platform::bound().files().open(name, mode);
}

}  // namespace files
