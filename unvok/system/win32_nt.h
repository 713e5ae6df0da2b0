// The native file calls of the Windows service layer: opening a name relative
// to an open folder, renaming an open file into a folder, reading one
// directory entry, with the records they take.
//
// These are ntdll's system calls, looked up in the loaded ntdll at start, so
// the build needs no driver-kit header and no import library beyond the
// system's own. The records are laid out as the system defines them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace unvok::nt {

using Status = LONG;  // negative: an error

constexpr Status object_name_collision = static_cast<Status>(0xC0000035);

// A counted wide string; the lengths are in bytes, no terminating NUL.
struct CountedName {
  USHORT length;
  USHORT maximum_length;
  const wchar_t* buffer;
};

// One name's place among the arguments of a relative open.
struct ObjectAttributes {
  ULONG length;
  HANDLE root_directory;  // the folder the name is relative to
  const CountedName* object_name;
  ULONG attributes;
  void* security_descriptor;
  void* security_quality_of_service;
};

struct IoStatus {
  union {
    Status status;
    void* pointer;
  };
  ULONG_PTR information;
};

// What a directory read gives for one entry (its id-and-both-names form).
struct DirectoryEntry {
  ULONG next_entry_offset;
  ULONG file_index;
  LARGE_INTEGER creation_time;
  LARGE_INTEGER last_access_time;
  LARGE_INTEGER last_write_time;
  LARGE_INTEGER change_time;
  LARGE_INTEGER end_of_file;
  LARGE_INTEGER allocation_size;
  ULONG file_attributes;
  ULONG file_name_length;  // bytes
  ULONG ea_size;
  CCHAR short_name_length;
  WCHAR short_name[12];
  LARGE_INTEGER file_id;
  WCHAR file_name[1];
};
static_assert(offsetof(DirectoryEntry, file_attributes) == 56);
static_assert(offsetof(DirectoryEntry, file_id) == 96);
static_assert(offsetof(DirectoryEntry, file_name) == 104);

// Access, sharing, dispositions and options of a relative open.
constexpr ACCESS_MASK folder_access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                                      SYNCHRONIZE;
constexpr ULONG share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG open_existing = 1;  // FILE_OPEN
constexpr ULONG create_new = 2;     // FILE_CREATE: fails when the name is there
constexpr ULONG directory_file = 0x1;
constexpr ULONG synchronous_io = 0x20;  // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG non_directory_file = 0x40;
constexpr ULONG backup_intent = 0x4000;
constexpr ULONG open_reparse_point = 0x200000;  // the reparse point itself, not its target

class Calls {
 public:
  // Looks the calls up; ready() is false when one is missing.
  Calls();
  bool ready() const { return create_file_ && query_directory_ && set_information_; }

  // Opens name (length in characters) relative to folder, case-insensitive
  // like every Windows name: h on success.
  Status open(HANDLE folder, const wchar_t* name, std::size_t length, ACCESS_MASK access,
              ULONG share, ULONG disposition, ULONG options, HANDLE& h) const;

  // The entry of folder whose name is name (no wildcards), read afresh
  // through a new handle to folder. False when there is none.
  bool entry(HANDLE folder, const wchar_t* name, std::size_t length, DirectoryEntry& found) const;

  // Reads the entries of folder that match mask, the first call of a new
  // handle restarting; false at the end.
  bool next_entries(HANDLE listing, const wchar_t* mask, bool first, void* buffer,
                    ULONG size) const;

  // Gives the open file the name (length in characters) in folder,
  // replacing a file of that name. False when the system refuses.
  bool rename(HANDLE file, HANDLE folder, const wchar_t* name, std::size_t length) const;

 private:
  using CreateFile = Status(WINAPI*)(HANDLE*, ACCESS_MASK, const ObjectAttributes*, IoStatus*,
                                     LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*, ULONG);
  using QueryDirectory = Status(WINAPI*)(HANDLE, HANDLE, void*, void*, IoStatus*, void*, ULONG,
                                         int, BOOLEAN, const CountedName*, BOOLEAN);
  using SetInformation = Status(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);

  CreateFile create_file_ = nullptr;
  QueryDirectory query_directory_ = nullptr;
  SetInformation set_information_ = nullptr;
};

// The 64-bit identity of an open file within its volume.
std::uint64_t file_id(const BY_HANDLE_FILE_INFORMATION& info);

}  // namespace unvok::nt
