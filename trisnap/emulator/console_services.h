// The console services behind console.h, on explicit parts so that each can
// be replaced in a test: the key input, the host (which may redraw the screen
// while the program waits or looks for a key, and whose window may give
// keys), the memory for large blocks and the machine clock.
//
// Waits run on virtual time, as everything else. With wall waits on (a
// person watches the screen) they follow the wall clock too: delay_ms()
// lasts its milliseconds of real time, and key_waiting() holds the program
// back until the wall clock has caught up with the virtual time spent since
// the last test, so a loop that captures and tests for a key runs at the
// camera's real pace, without spinning. A key that arrives ends such a hold
// at once.
//
// A key taken from the input by key_waiting() is kept until read_key() or
// read_char() takes it. The end of input is a key that is always waiting and
// reads as '\r'. read_char() takes a whole line from a terminal and hands
// it out one character a call, as buffered standard input does.
//
// The notes of the scene the camera sees (Scene::take_note) are said as the
// program waits or tests for a key, and when say_scene_notes() is asked: on
// the program's thread, between its port accesses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "emulator/clock.h"
#include "emulator/host_link.h"
#include "emulator/key_source.h"
#include "emulator/large_heap.h"
#include "emulator/scene.h"

namespace emulator {

class ConsoleServices {
 public:
  static constexpr int end_of_input_key = '\r';

  ConsoleServices(KeySource& input, LargeHeap& heap, Clock& clock, HostLink* host = nullptr)
      : input_(&input), heap_(heap), clock_(clock), host_(host) {}

  // Takes keys from `input` and tells `host` (may be null) from now on.
  void connect(KeySource& input, HostLink* host) {
    input_ = &input;
    host_ = host;
  }

  bool key_waiting();
  int read_key();
  int read_char();
  void delay_ms(std::uint32_t ms);

  // Tells the host the note, or says it on standard error without a host.
  void note(const platform::Note& note) {
    if (host_ != nullptr) host_->note(note);
    else platform::say(note);
  }
  // Says the notes of `scene` (may be null) from now on.
  void take_notes_of(Scene* scene) { scene_ = scene; }
  // The scene's notes now, as notes.
  void say_scene_notes();

  void set_wall_waits(bool on);
  bool wall_waits() const { return wall_waits_; }

  void* alloc_zeroed(std::uint32_t count, std::uint32_t size) {
    return heap_.allocate(count, size);
  }
  void release(void* block) { heap_.release(block); }
  std::uint32_t free_memory() const { return heap_.available(); }

 private:
  // A key from the window or the input, if one is there now.
  std::optional<int> poll();
  void idle();
  // Wall waits: the wall clock and virtual time now, as the start of the
  // next stretch to catch up with; and waiting until the wall clock is at
  // `wall_ns` (earlier when a key comes, if `until_key`).
  void mark_pace();
  void wait_wall_until(std::uint64_t wall_ns, bool until_key);

  KeySource* input_;
  LargeHeap& heap_;
  Clock& clock_;
  HostLink* host_;
  Scene* scene_ = nullptr;
  std::optional<int> pending_;  // a key seen by key_waiting() and not yet taken
  std::string line_;            // input taken by read_char() and not yet handed out
  std::size_t line_next_ = 0;   // the next character of line_ to hand out
  bool wall_waits_ = false;
  std::uint64_t pace_wall_ns_ = 0;     // wall clock at the start of the stretch
  std::uint64_t pace_virtual_ns_ = 0;  // virtual time at the start of the stretch
};

}  // namespace emulator
