// The console services: keys, character reads, the millisecond wait, the
// memory for large blocks and the end of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_services.h"
#include "platform/display.h"
#include "platform/host_terminal.h"

namespace platform {
namespace {

// Scripted standard input: the bytes given, then (if `ends`) the end.
class ScriptedKeys final : public KeySource {
 public:
  ScriptedKeys(std::string bytes, bool ends) : bytes_(bytes.begin(), bytes.end()), ends_(ends) {}
  std::optional<int> poll_byte() override {
    ++polls;
    if (bytes_.empty()) return std::nullopt;
    // Through unsigned char, so that bytes from 0x80 up do not turn negative and look like the -1
    // that read_char gives for the end.
    int c = static_cast<unsigned char>(bytes_.front());
    bytes_.pop_front();
    return c;
  }
  // The end shows only after the last scripted byte is taken. With ends_ false an empty queue
  // means that no key has come yet.
  bool ended() const override { return ends_ && bytes_.empty(); }
  void wait_for_input(int ms) override {
    ++waits;
    if (waits > 1000) std::abort();   // a read that would never finish
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  // Hands over one byte per call, not a whole line, and leaves the line as it was when no byte is
  // there.
  void read_line(std::string& line) override {
    if (std::optional<int> c = poll_byte()) line += static_cast<char>(*c);
  }
  void add(char c) { bytes_.push_back(c); }
  int polls = 0, waits = 0;

 private:
  std::deque<char> bytes_;
  bool ends_;
};

// The order of the members matters: they are built in the order declared, and console is given the
// other three, so it has to come last.
struct Rig {
  Rig(std::string bytes, bool ends) : keys(std::move(bytes), ends) {}
  ScriptedKeys keys;
  LargeHeap heap{1000};
  Clock clock;
  ConsoleServices console{keys, heap, clock};
};

TEST(ConsoleKeys, KeyTestDoesNotTakeTheKey) {
  Rig rig("ab", false);
  // The source can only hand out a byte by giving it up, so the key test has to keep what it took.
  // Asking twice must not lose the 'a' or move on to the 'b'.
  EXPECT_TRUE(rig.console.key_waiting());
  EXPECT_TRUE(rig.console.key_waiting());
  EXPECT_EQ(rig.console.read_key(), 'a');
  EXPECT_EQ(rig.console.read_key(), 'b');
  EXPECT_FALSE(rig.console.key_waiting());
}

TEST(ConsoleKeys, ReadKeyWaitsForInput) {
  Rig rig("", false);
  EXPECT_FALSE(rig.console.key_waiting());
  // The key is there before read_key is called, so it comes back without a single wait.
  rig.keys.add('\x1b');
  EXPECT_EQ(rig.console.read_key(), 0x1b);
  EXPECT_EQ(rig.keys.waits, 0);
}

TEST(ConsoleKeys, TheEndOfInputIsAKeyThatIsAlwaysWaiting) {
  Rig rig("q", true);
  EXPECT_EQ(rig.console.read_key(), 'q');
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(rig.console.key_waiting());
    // At the end of the input read_key answers with Enter again and again, so a program that waits
    // for a key goes on instead of hanging.
    EXPECT_EQ(rig.console.read_key(), '\r');
  }
  EXPECT_EQ(rig.keys.waits, 0) << "nothing waits once the input has ended";
}

TEST(ConsoleKeys, ReadCharGivesBytesThenTheEnd) {
  Rig rig("y\n", true);
  EXPECT_EQ(rig.console.read_char(), 'y');
  EXPECT_EQ(rig.console.read_char(), '\n');
  // Unlike read_key, read_char reports the end as -1, and does so on every further call.
  EXPECT_EQ(rig.console.read_char(), -1);
  EXPECT_EQ(rig.console.read_char(), -1);
}

TEST(ConsoleKeys, ReadCharTakesAKeySeenByTheKeyTest) {
  Rig rig("zx", false);
  ASSERT_TRUE(rig.console.key_waiting());
  // The key test has already taken the 'z' from the source, so read_char must look at the kept key
  // first or it would return 'x'.
  EXPECT_EQ(rig.console.read_char(), 'z');
  EXPECT_EQ(rig.console.read_char(), 'x');
}

// A screen shown somewhere with keys of its own; counts the frames it gets.
class KeyedPresenter final : public Presenter {
 public:
  // The counter and the queue belong to the test, since the presenter itself is moved into the
  // Display; both must outlive it.
  KeyedPresenter(int* frames, std::deque<int>* keys) : frames_(frames), keys_(keys) {}
  void show(const Frame&) override { ++*frames_; }
  void show_text() override {}
  int z_at_frame = 0;   // when above 0: the frame count from which a 'z' is pressed

  std::optional<int> poll_key() override {
    if (z_at_frame > 0 && *frames_ >= z_at_frame) {
      // Cleared so that the key is pressed only once.
      z_at_frame = 0;
      return 'z';
    }
    if (keys_->empty()) return std::nullopt;
    int k = keys_->front();
    keys_->pop_front();
    return k;
  }

 private:
  int* frames_;
  std::deque<int>* keys_;
};

TEST(ConsoleKeys, KeysFromTheShownScreenComeFirstAndWaitingRedrawsIt) {
  VgaAdapter vga;
  vga.set_mode(VideoMode::vga256);
  int frames = 0;
  std::deque<int> window_keys = {'w'};
  auto presenter = std::make_unique<KeyedPresenter>(&frames, &window_keys);
  // The plain pointer is taken before the move so that the test can still set z_at_frame; it is
  // valid as long as display lives.
  KeyedPresenter* shown = presenter.get();
  Display display(vga, std::move(presenter), std::nullopt);
  ScriptedKeys input("s", false);
  LargeHeap heap(10);
  Clock clock;
  ConsoleServices console(input, heap, clock, &display);

  EXPECT_TRUE(console.key_waiting());
  EXPECT_EQ(frames, 1) << "a key test redraws the screen when a redraw is due";
  EXPECT_EQ(console.read_key(), 'w');
  EXPECT_EQ(console.read_key(), 's');

  // Waiting for a key keeps the screen up to date: this key comes only
  // after the screen was shown three more times.
  const int due = frames + 3;
  // Both key sources are empty now, so read_key can return only if its own waiting keeps showing
  // frames until the count reaches due.
  shown->z_at_frame = due;
  EXPECT_EQ(console.read_key(), 'z');
  EXPECT_GE(frames, due);
}

TEST(ConsoleTime, DelayMovesTheMachineClockByTheMilliseconds) {
  Rig rig("", false);
  rig.console.delay_ms(4000);
  // 4000 ms is 4,000,000,000 ns, more than a signed 32-bit number holds, so the product has to be
  // formed in a wider type.
  EXPECT_EQ(rig.clock.now_ns(), 4'000'000'000ull);
  rig.console.delay_ms(0);
  rig.console.delay_ms(3);
  EXPECT_EQ(rig.clock.now_ns(), 4'003'000'000ull);
}

TEST(ConsoleMemory, BlocksAreZeroFilledAndCountAgainstTheCapacity) {
  LargeHeap heap(307200 + 100);
  auto* block = static_cast<std::uint8_t*>(heap.allocate(307200, 1));
  ASSERT_NE(block, nullptr);
  bool all_zero = true;
  for (std::uint32_t i = 0; i < 307200; ++i) all_zero &= block[i] == 0;
  EXPECT_TRUE(all_zero);
  // Writing the last byte checks that the block can be used to its full length.
  block[307199] = 1;
  EXPECT_EQ(heap.available(), 100u);
  // One byte more than is left is refused whole; the 25 * 4 bytes after it fill the heap exactly.
  EXPECT_EQ(heap.allocate(101, 1), nullptr);
  void* rest = heap.allocate(25, 4);
  EXPECT_NE(rest, nullptr);
  EXPECT_EQ(heap.available(), 0u);
  heap.release(block);
  heap.release(rest);
  // Releasing null is allowed and changes no count.
  heap.release(nullptr);
  // release gets only the pointer, so the heap itself has to know how much each block took.
  EXPECT_EQ(heap.available(), 307300u);
}

TEST(ConsoleMemory, AProductBeyond32BitsIsRefused) {
  LargeHeap heap(0xFFFFFFFFu);
  // The product is exactly 2^32, which would wrap to 0 in 32 bits and seem to fit. The next one
  // would wrap to 0xFFFFFFFE, also within the capacity.
  EXPECT_EQ(heap.allocate(0x10000, 0x10000), nullptr);
  EXPECT_EQ(heap.allocate(0xFFFFFFFFu, 2), nullptr);
  EXPECT_EQ(heap.available(), 0xFFFFFFFFu);
}

TEST(ConsoleMemory, CapacityFromTheEnvironment) {
  struct Case {
    const char* value;   // null: unset
    std::uint32_t capacity;
  };
  // The value counts KiB: "300" gives 307,200 bytes, and 4194303 is the largest whose byte count
  // fits 32 bits. Text that is not a plain number in range (empty, signed, with a suffix, too
  // large) gives the default, while "0" is a valid capacity of nothing.
  const Case cases[] = {{nullptr, LargeHeap::kDefaultCapacity},
                        {"", LargeHeap::kDefaultCapacity},
                        {"300", 300u * 1024},
                        {"0", 0},
                        {"4194303", 4194303u * 1024},
                        {"4194304", LargeHeap::kDefaultCapacity},   // 4 GiB does not fit
                        {"99999999999999999999", LargeHeap::kDefaultCapacity},
                        {"12k", LargeHeap::kDefaultCapacity},
                        {"-5", LargeHeap::kDefaultCapacity}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) setenv("TRISNAP_MEMORY", c.value, 1);
    else unsetenv("TRISNAP_MEMORY");
    EXPECT_EQ(heap_capacity_from_environment(), c.capacity);
  }
  // The environment belongs to the whole process, so the last case must not reach later tests.
  unsetenv("TRISNAP_MEMORY");
}

// Standard input replaced by a pipe for the life of the object.
class PipedStdin {
 public:
  explicit PipedStdin(const char* bytes) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Kept before descriptor 0 is replaced, so that the destructor can put the real input back.
    saved_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    // While this end stays open, an empty pipe means no input yet; a reader sees the end only once
    // it is closed.
    write_end_ = fds[1];
    // Nobody reads yet, so the bytes must fit the pipe's own buffer or this write would block.
    EXPECT_EQ(write(write_end_, bytes, std::strlen(bytes)), static_cast<ssize_t>(std::strlen(bytes)));
  }
  void end_input() {
    if (write_end_ >= 0) close(write_end_);
    // Marks the end as closed, so that the destructor's call after an explicit one does not close
    // the number again.
    write_end_ = -1;
  }
  ~PipedStdin() {
    end_input();
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
  int write_end_ = -1;
};

TEST(ConsoleStdin, BytesOfStandardInputAreKeysUntilItEnds) {
  PipedStdin input("k\r");
  StdinKeys keys;
  EXPECT_EQ(keys.poll_byte(), 'k');
  EXPECT_EQ(keys.poll_byte(), '\r');
  // The write end is still open, so a plain blocking read would hang here; poll_byte has to return
  // at once.
  EXPECT_EQ(keys.poll_byte(), std::nullopt);
  EXPECT_FALSE(keys.ended()) << "no input yet is not the end";
  input.end_input();
  EXPECT_EQ(keys.poll_byte(), std::nullopt);
  EXPECT_TRUE(keys.ended());
}

// Standard input replaced by the terminal side of a pseudo-terminal.
class TerminalStdin {
 public:
  // The terminal side can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from
  // becoming the controlling terminal of the test process. A failed step returns with ok_ false,
  // and the destructor then leaves standard input alone and closes just the master, if it was
  // opened.
  TerminalStdin() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (terminal < 0) return;
    ok_ = true;
    saved_ = dup(STDIN_FILENO);
    dup2(terminal, STDIN_FILENO);
    close(terminal);
  }
  ~TerminalStdin() {
    if (ok_) {
      dup2(saved_, STDIN_FILENO);
      close(saved_);
    }
    if (master_ >= 0) close(master_);
  }
  // False when this system offers no pseudo-terminals.
  bool ok() const { return ok_; }
  // Writes to the master arrive as typed keys. In line mode the terminal side becomes readable
  // only with a complete line, so text typed then has to end in a newline.
  void type(const char* text) {
    EXPECT_EQ(write(master_, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
    struct pollfd p {STDIN_FILENO, POLLIN, 0};
    poll(&p, 1, 1000);   // until the terminal passes it on
  }
  // Whatever the terminal sent back to the keyboard side (its echo).
  std::string echoed() {
    std::string s;
    struct pollfd p {master_, POLLIN, 0};
    char buf[64];
    // Collects until nothing has come for 50 ms. The bytes are used up, so each call returns only
    // the echo since the last one.
    while (poll(&p, 1, 50) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
  }
  static tcflag_t local_modes() {
    // Zeroed first, so that a failed tcgetattr reports no mode bits instead of garbage.
    struct termios t {};
    tcgetattr(STDIN_FILENO, &t);
    return t.c_lflag;
  }

 private:
  int master_ = -1;
  int saved_ = -1;
  bool ok_ = false;
};

TEST(ConsoleStdin, OnATerminalKeysArriveAtOnceWithoutEchoUntilTheTerminalIsRestored) {
  TerminalStdin terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal on this system";
  // A new terminal has to start in line mode, or finding ICANON off later would prove nothing
  // about StdinKeys.
  ASSERT_NE(TerminalStdin::local_modes() & ICANON, 0u);
  StdinKeys keys;
  EXPECT_EQ(keys.poll_byte(), std::nullopt);
  // Looked at after the first poll, by which time the terminal must be raw.
  EXPECT_EQ(TerminalStdin::local_modes() & (ICANON | ECHO), 0u);
  EXPECT_NE(TerminalStdin::local_modes() & ISIG, 0u) << "interrupt keys keep working";

  terminal.type("k");   // no Enter needed
  EXPECT_EQ(keys.poll_byte(), 'k');
  EXPECT_EQ(terminal.echoed(), "");

  terminal_restore();
  EXPECT_EQ(TerminalStdin::local_modes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST(ConsoleStdin, OnATerminalReadCharTakesAnEchoedLine) {
  TerminalStdin terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal on this system";
  StdinKeys keys;
  LargeHeap heap(10);
  Clock clock;
  ConsoleServices console(keys, heap, clock);
  EXPECT_FALSE(console.key_waiting());   // raw from here on

  int first = 0;
  // read_char blocks until a line is typed, so it runs on a thread of its own while the test plays
  // the user. The main thread looks at first only after the join, so the two never use it at once.
  std::thread reader([&] { first = console.read_char(); });
  // The user types once the terminal takes a line.
  for (int i = 0; i < 500 && (TerminalStdin::local_modes() & ICANON) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  terminal.type("ab\n");
  reader.join();
  EXPECT_EQ(first, 'a');
  // The typed newline comes back as carriage return and line feed, because the terminal converts
  // it on output.
  EXPECT_EQ(terminal.echoed(), "ab\r\n") << "the line is echoed while it is typed";
  EXPECT_EQ(TerminalStdin::local_modes() & (ICANON | ECHO), 0u) << "raw again after the line";
  terminal.type("k");
  // The reader took the whole line but returned only its first character. The 'b' and the newline
  // are kept and must come before the 'k' typed later.
  EXPECT_EQ(console.read_char(), 'b') << "the rest of the line comes first";
  EXPECT_EQ(console.read_char(), '\n');
  EXPECT_EQ(console.read_key(), 'k');
  EXPECT_EQ(terminal.echoed(), "");
  // Done while descriptor 0 is still the pseudo-terminal; the destructor brings the old input back
  // after this.
  terminal_restore();
}

TEST(ConsoleDeathTest, ExitFlushesOutputAndEndsWithTheLowByteOfTheStatus) {
  // The system keeps only the low 8 bits of an exit status: -11 is seen as 256 - 11 = 245.
  const std::pair<int, int> cases[] = {{-11, 245}, {-10, 246}, {-8, 248}, {1, 1}};
  for (auto [status, seen] : cases) {
    // The block runs in a child process, so ending the program does not end the tests. The pattern
    // is matched against standard error only, hence the dup2 of standard output onto it. The text
    // has no newline and is not flushed here, so it shows up only if exit_program flushes it.
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          std::printf("buffered text");
          console::exit_program(status);
        },
        ::testing::ExitedWithCode(seen), "^buffered text$");
  }
}

}  // namespace
}  // namespace platform
