// Shell patterns on entry paths, matched without regard to case as DOS names
// are: '*' any run of characters, '/' included; '?' any one character;
// '[...]' one character of a set with ranges, '[!...]' or '[^...]' one
// character not in it; with escapes set, '\' takes the character after it
// literally. Paths and patterns are UTF-8 (a byte that begins no character
// stands for itself), and '/' separates a path's levels.
#pragma once

namespace unvok {

// Whether the whole path matches the whole pattern.
bool pattern_matches(const char* pattern, const char* path, bool escapes);

}  // namespace unvok
