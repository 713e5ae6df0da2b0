// A line of the listing being put together in a fixed buffer: text, numbers
// and hex digits; what does not fit is dropped. LineOf<N> holds the buffer;
// the operations are shared by every size.
#pragma once

#include <cstdint>

namespace unvok {

class TextLine {
 public:
  TextLine(const TextLine&) = delete;
  TextLine& operator=(const TextLine&) = delete;

  void put(char c);
  void text(const char* s, int width = 0);
  // value right-aligned in width, zero-padded when zeros is set.
  void number(std::int64_t value, int width = 0, bool zeros = false);
  void hex4(unsigned value);
  void spaces(int n);
  // The stored DOS date and time as they stand, valid or not:
  // YYYY-MM-DD, between, HH:MM:SS.
  void dos_date_time(std::uint16_t date, std::uint16_t time, char between);
  unsigned length() const { return length_; }
  // The line so far, NUL-terminated.
  const char* c_str();
  void show_it();

 protected:
  TextLine(char* buffer, unsigned capacity) : buffer_(buffer), capacity_(capacity) {}

 private:
  char* buffer_;
  unsigned capacity_;
  unsigned length_ = 0;
};

template <unsigned Capacity>
class LineOf : public TextLine {
 public:
  LineOf() : TextLine(storage_, Capacity) {}

 private:
  char storage_[Capacity];
};

}  // namespace unvok
