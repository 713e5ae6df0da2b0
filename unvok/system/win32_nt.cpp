#include "system/win32_nt.h"

#include <cstring>

namespace unvok::nt {

namespace {

constexpr ULONG case_insensitive = 0x40;  // OBJ_CASE_INSENSITIVE
constexpr int id_both_directory_information = 37;
constexpr int rename_information = 10;

// The place of a name of length characters (a name of the system fits 16 bits).
CountedName counted(const wchar_t* name, std::size_t length) {
  const auto bytes = static_cast<USHORT>(length * sizeof(wchar_t));
  return CountedName{bytes, bytes, name};
}

// The address of an exported call as a pointer of its own type.
template <typename Call>
void look_up(HMODULE module, const char* name, Call& call) {
  const FARPROC found = GetProcAddress(module, name);
  static_assert(sizeof found == sizeof call);
  std::memcpy(&call, &found, sizeof call);
}

}  // namespace

Calls::Calls() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return;
  look_up(ntdll, "NtCreateFile", create_file_);
  look_up(ntdll, "NtQueryDirectoryFile", query_directory_);
  look_up(ntdll, "NtSetInformationFile", set_information_);
}

Status Calls::open(HANDLE folder, const wchar_t* name, std::size_t length, ACCESS_MASK access,
                   ULONG share, ULONG disposition, ULONG options, HANDLE& h) const {
  const CountedName object_name = counted(name, length);
  const ObjectAttributes attributes{sizeof(ObjectAttributes), folder, &object_name,
                                    case_insensitive, nullptr, nullptr};
  IoStatus io{};
  h = INVALID_HANDLE_VALUE;
  const Status status = create_file_(&h, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                     share, disposition, options, nullptr, 0);
  if (status < 0) h = INVALID_HANDLE_VALUE;
  return status;
}

bool Calls::next_entries(HANDLE listing, const wchar_t* mask, bool first, void* buffer,
                         ULONG size) const {
  std::size_t length = 0;
  while (mask[length] != L'\0') ++length;
  const CountedName pattern = counted(mask, length);
  IoStatus io{};
  return query_directory_(listing, nullptr, nullptr, nullptr, &io, buffer, size,
                          id_both_directory_information, FALSE, first ? &pattern : nullptr,
                          first ? TRUE : FALSE) >= 0;
}

bool Calls::entry(HANDLE folder, const wchar_t* name, std::size_t length,
                  DirectoryEntry& found) const {
  // A new handle reads the folder as it is now: a handle keeps the first
  // name it was asked for and what it read then.
  const HANDLE listing =
      ReOpenFile(folder, FILE_LIST_DIRECTORY | SYNCHRONIZE, share_all, FILE_FLAG_BACKUP_SEMANTICS);
  if (listing == INVALID_HANDLE_VALUE) return false;
  alignas(DirectoryEntry) unsigned char buffer[sizeof(DirectoryEntry) + MAX_PATH * sizeof(WCHAR)];
  const CountedName pattern = counted(name, length);
  IoStatus io{};
  const Status status =
      query_directory_(listing, nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                       id_both_directory_information, TRUE, &pattern, TRUE);
  CloseHandle(listing);
  if (status < 0) return false;
  std::memcpy(&found, buffer, sizeof found);
  return true;
}

bool Calls::rename(HANDLE file, HANDLE folder, const wchar_t* name, std::size_t length) const {
  struct {
    BOOLEAN replace_if_exists;
    HANDLE root_directory;
    ULONG file_name_length;  // bytes
    WCHAR file_name[MAX_PATH];
  } request{};
  if (length > MAX_PATH) return false;
  request.replace_if_exists = TRUE;
  request.root_directory = folder;
  request.file_name_length = static_cast<ULONG>(length * sizeof(WCHAR));
  std::memcpy(request.file_name, name, length * sizeof(WCHAR));
  IoStatus io{};
  return set_information_(file, &io, &request, sizeof request, rename_information) >= 0;
}

std::uint64_t file_id(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

}  // namespace unvok::nt
