// A note for the person running the program: what was asked and what was
// done, said on standard error as "trisnap: TEXT".
//
// A note that counts (a tally: `tally` names what it counts about, such as
// one picture's retakes) carries its two counts and a wording for their sums,
// which names what it counts about. Where notes are held back (a graphics
// screen covers the terminal), tallies about the same thing held one after
// another are said as one, in that wording.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace platform {

struct Note {
  // The text after "trisnap: ", as said when the note comes on its own.
  std::string text;
  // What a tally counts about; empty: not a tally.
  std::string tally;
  std::uint64_t counts[2] = {0, 0};
  // The text of `notes` (one or more) tallies about `tally` whose counts sum
  // to `counts`.
  std::string (*summed)(const std::string& tally, const std::uint64_t* counts,
                        std::uint64_t notes) = nullptr;
};

// A note that is not a tally.
inline Note plain_note(std::string text) {
  Note note;
  note.text = std::move(text);
  return note;
}

// Says `note` now.
inline void say(const Note& note) { std::fprintf(stderr, "trisnap: %s\n", note.text.c_str()); }

}  // namespace platform
