// The report of a failure of the platform, word for word; and the key wait's
// pause on a terminal whose keys are typed at given times of its clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/dialogue/console.h"
#include "services/dialogue/console_writer.h"
#include "services/dialogue/shut_down.h"
#include "services/ending/run_ending.h"
#include "support/fake_terminal.h"

namespace korvale {
namespace {

// The heading, the failure's two lines; a line end is CR LF on a stream and
// the terminal's own newline translation (a bare LF) at a terminal.
TEST(PlatformFailure, ReportAndStatus) {
  struct Case {
    int n;
    bool terminal;
    const char* written;
  };
  const Case cases[] = {
      {0, false, "\r\nrun-time error R6000\r\n- stack overflow\r\n"},
      {2, false, "\r\nrun-time error R6002\r\n- floating point not loaded\r\n"},
      {3, false, "\r\nrun-time error R6003\r\n- integer divide by 0\r\n"},
      {0, true, "\nrun-time error R6000\n- stack overflow\n"},
      {2, true, "\nrun-time error R6002\n- floating point not loaded\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << ", terminal " << c.terminal);
    testing::FakeTerminal terminal;
    terminal.stdin_is_terminal = terminal.stdout_is_terminal = c.terminal;
    EXPECT_EQ(platform_failure(terminal, c.n), 255);
    // All of it written out, nothing left waiting; nothing was taken over, so
    // nothing is given back.
    EXPECT_EQ(terminal.output, c.written);
    EXPECT_EQ(terminal.pending, "");
    EXPECT_EQ(terminal.error_output, "");
    EXPECT_EQ(terminal.give_backs, 0);
  }
}

// A terminal at both streams whose keys are typed at fixed times of its
// clock: a wait with a timeout lets the clock run to the next key (or by the
// timeout), and the input dropped is what has been typed by then. The clock
// when the key wait's message first went out is noted.
class TypingTerminal : public testing::FakeTerminal {
 public:
  struct Typed {
    std::int64_t at_ms;
    char key;
  };
  explicit TypingTerminal(std::vector<Typed> keys) : keys_(std::move(keys)) {
    stdin_is_terminal = stdout_is_terminal = true;
  }

  int wait_byte(int timeout_ms) override {
    if (next_ < keys_.size() && keys_[next_].at_ms <= clock_ms) {
      return static_cast<unsigned char>(keys_[next_++].key);
    }
    if (next_ == keys_.size()) return input_end;
    if (timeout_ms < 0) {
      clock_ms = keys_[next_].at_ms;
    } else {
      clock_ms = std::min(clock_ms + timeout_ms, keys_[next_].at_ms);
    }
    return input_timeout;
  }
  void discard_input() override {
    while (next_ < keys_.size() && keys_[next_].at_ms <= clock_ms) ++next_;
  }
  void flush() override {
    FakeTerminal::flush();
    if (message_shown_ms < 0 && output.find("Hit any key") != std::string::npos) {
      message_shown_ms = clock_ms;
    }
  }

  std::int64_t message_shown_ms = -1;

 private:
  std::vector<Typed> keys_;
  std::size_t next_ = 0;
};

// Keys typed just before the message and while it has only just shown are
// dropped by the pause; a key typed a few seconds later ends the wait, at
// once.
TEST(KeyWait, PauseDropsTheKeysTypedJustAfterTheMessage) {
  TypingTerminal terminal({{0, 'a'}, {50, 'b'}, {150, 'c'}, {3000, 'd'}});
  Console console{terminal};
  print_text(console, "? 3 D", LineEnd::stay);
  EXPECT_EQ(shut_down(console, RunEnding{EndingKind::break_program, 0, {}}), 0);
  EXPECT_EQ(terminal.message_shown_ms, 0);
  EXPECT_EQ(terminal.clock_ms, 3000) << "the key that ended the wait";
  EXPECT_EQ(terminal.give_backs, 1);
}

}  // namespace
}  // namespace korvale
