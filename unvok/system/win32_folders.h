// The folders that hold the output files, reached by handle.
//
// The target folder is opened by its path, as the user gave it. Each level
// below it is opened relative to the level above as the entry itself, not
// what a link or junction there leads to, and checked through its own
// handle: a folder, no reparse point, and the very entry of that name in the
// level above, read afresh after the open, with the same file identity
// (where a relative open follows a link, as Wine's does, that entry shows
// the link, or the swap). The next level and the file are opened relative
// to the handle that was checked, so what was checked is what is used.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "system/win32_nt.h"

namespace unvok::win32 {

// One level of an output name, as the system takes it: trailing dots and
// blanks dropped.
struct Level {
  const wchar_t* name;
  std::size_t length;  // characters
};

// How a walk to a folder ended.
enum class Reached : std::uint8_t {
  folder,   // the folder is open
  refused,  // a level is missing, not a folder, or cannot be opened
  link,     // a link, junction or other reparse point stood at a level
};

// The folders of the output names, each level opened once: the levels of
// the last name's folder stay open while later names go on through them.
class Folders {
 public:
  explicit Folders(const nt::Calls& calls) : calls_(calls) {}
  ~Folders() { leave(0); }
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;

  // The folder that holds the last level of path, whose levels below the
  // target begin at below, and that last level. The handle stays this
  // object's until a later call leaves the folder. INVALID_HANDLE_VALUE
  // when the folder is not reached or the last level is no name a file may
  // have (a device's, or nothing but dots and blanks), reached telling why.
  HANDLE open_parent(const wchar_t* path, std::size_t below, Level& last, Reached& reached);

  // Opens level in folder as a folder, checked as above, with the access a
  // level has and extra; the caller closes the handle.
  HANDLE enter(HANDLE folder, const Level& level, Reached& reached, ACCESS_MASK extra = 0) const;

 private:
  static constexpr std::size_t path_room = MAX_PATH * 4;
  static constexpr std::size_t most_levels = 128;

  // Closes the held folders from depth on.
  void leave(std::size_t depth);
  // Where the text of held folder number depth begins in path_.
  std::size_t start_of(std::size_t depth) const {
    return depth == 0 ? 0 : ends_[depth - 1] + (depth > 1 ? 1 : 0);
  }

  const nt::Calls& calls_;
  HANDLE held_[most_levels + 1];       // the target folder, then the levels below it
  std::size_t ends_[most_levels + 1];  // where the text of each ends in path_
  std::size_t depth_ = 0;              // how many are held
  wchar_t path_[path_room];            // the path they were reached by
};

// Whether the level is a name of the system's devices (CON, PRN, AUX, NUL,
// COM1..COM9, LPT1..LPT9, CONIN$, CONOUT$), with or without an extension
// and trailing blanks: such a name reaches a device, not a file in the
// folder, so it is never created.
bool names_device(const Level& level);

}  // namespace unvok::win32
