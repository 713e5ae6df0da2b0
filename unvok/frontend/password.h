// The password of a garbled archive: given with -g<password>, or asked for
// by a bare -g.
#pragma once

#include <cstddef>

namespace unvok {

// Makes the first 127 characters of text the password, a to z in upper case.
void set_password(const char* text, std::size_t length);

// The password of a bare -g, taken before anything is extracted: the first
// line of the open descriptor that UNVOK_PASSWORD_FD names, else the value
// of UNVOK_PASSWORD, else a line typed on the terminal, which does not show
// it. Without a terminal there is none, as a bare -g always gave. A
// descriptor or terminal that cannot be read ends the run.
void take_asked_password();

}  // namespace unvok
