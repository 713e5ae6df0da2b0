/*
 * Opens, checks and removes files: the free functions forward to the file system of the binding in
 * force, while HostFileSystem answers with C library and POSIX calls.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include "platform/machine_binding.h"

namespace platform {

std::FILE* HostFileSystem::open(const char* name, const char* mode) {
  return std::fopen(name, mode);
}

bool HostFileSystem::is_folder(const char* path) {
  struct stat status {};
  // A failed stat, as for a missing path, also gives false.
  return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool HostFileSystem::remove(const char* name) { return std::remove(name) == 0; }

}  // namespace platform

namespace files {

std::FILE* open(const char* name, const char* mode) {
  return platform::bound().files().open(name, mode);
}

bool is_folder(const char* path) { return platform::bound().files().is_folder(path); }

bool remove(const char* name) { return platform::bound().files().remove(name); }

}  // namespace files
