// The temporary names of replacements, and the removal of those that a run
// killed before it could remove them left behind.
//
// A replacement is written under ".unvok-PID-STAMP-N.tmp" in the folder of
// the file it replaces: PID and STAMP (its creation time, 16 hex digits)
// name the process writing it, N counts its replacements. A regular file of
// that name whose process is no longer running is left over, and the next run
// that writes into the folder removes it; a process that runs is never
// robbed of its file, and a link of that name is left alone.
#pragma once

#include <windows.h>

#include <cstddef>

#include "system/win32_nt.h"

namespace unvok::win32 {

// Room for a temporary name and its NUL.
constexpr std::size_t temporary_room = 64;

// Puts this process's temporary name number serial into name; returns its
// length.
std::size_t temporary_name(wchar_t* name, unsigned serial);

// Removes the left-over temporary files of folder.
void remove_leftovers(const nt::Calls& calls, HANDLE folder);

}  // namespace unvok::win32
