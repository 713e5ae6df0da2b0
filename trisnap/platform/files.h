// The files the program opens: buffered C streams from the file system of
// the binding in force (machine_binding.h), the host's unless the binding
// was given another (one in memory, as tests and fuzz targets give). The
// program reads, writes, flushes and closes what it gets with the ordinary
// stream calls; only opening, and asking whether a folder is there, go
// through here.
#pragma once

#include <cstdio>

namespace platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `name` with std::fopen's `mode` ("rb", "wb", "w+b", "ab", "r+b",
  // "wx"...): a stream the caller closes with std::fclose, or null with
  // errno set when the file cannot be opened or created.
  virtual std::FILE* open(const char* name, const char* mode) = 0;

  // Whether `path` names a folder that files can be opened in.
  virtual bool is_folder(const char* path) = 0;

  // Takes the file `name` away; false with errno set when it cannot.
  virtual bool remove(const char* name) = 0;
};

// The host's file system: std::fopen itself.
class HostFileSystem final : public FileSystem {
 public:
  std::FILE* open(const char* name, const char* mode) override;
  bool is_folder(const char* path) override;
  bool remove(const char* name) override;
};

}  // namespace platform

namespace files {

// Opens a file of the bound file system, as platform::FileSystem::open.
std::FILE* open(const char* name, const char* mode);

// Whether `path` is a folder of the bound file system.
bool is_folder(const char* path);

// Takes a file of the bound file system away, as platform::FileSystem::remove.
bool remove(const char* name);

}  // namespace files
