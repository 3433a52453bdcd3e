// What raw mode does at a pseudo-terminal set up as a user's shell leaves
// it: the keys the terminal would otherwise take for itself (flow control,
// literal-next, discard) and every bit of an 8-bit character reach the
// answer as keys; and keys typed after the last answer stay out of the
// shell's input.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

std::string move_row(const std::string& line = {}) {
  return line.empty() ? move_question : std::string(move_question) + " " + line;
}

// A new terminal's settings as an interactive shell leaves them, with the
// eighth bit stripped on input besides, carriage returns dropped and capitals
// mapped to small letters (the extended processing does that where it is
// on): output flow control by Ctrl-S and Ctrl-Q, the extended characters
// Ctrl-V (literal next) and Ctrl-O (discard), line editing, echo and the
// signal characters all on.
struct termios shell_settings() {
  struct termios t = new_terminal_settings();
  t.c_iflag |= IXON | ISTRIP | ICRNL | IGNCR | IUCLC;
  t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VLNEXT] = 0x16;
  t.c_cc[VDISCARD] = 0x0f;
  return t;
}

class RawMode : public ::testing::Test, public GamePlayer {
 protected:
  RawMode() : GamePlayer(KORVALE_BINARY, 5000) {}
};

// Each control key types its character into the answer, shown as its glyph,
// and the output goes on after it; a character of 128..255 arrives with its
// eighth bit. Each case starts from an empty answer at the move question and
// ends with Ctrl-U, which erases the line again.
TEST_F(RawMode, KeysTheTerminalWouldTakeReachTheAnswer) {
  PtyOptions options;
  options.settings = shell_settings();
  start(25, 80, options);
  to_first_move();
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
  };
  const Case cases[] = {
      {"ctrl-s (stop output) is a character",
       "A\x13"
       "B",
       "A\u203c"
       "B"},
      {"ctrl-q (start output) is a character",
       "A\x11"
       "B",
       "A\u25c4"
       "B"},
      {"ctrl-v (literal next) is a character",
       "A\x16"
       "B",
       "A\u25ac"
       "B"},
      {"ctrl-o (discard) is a character, and the output goes on",
       "A\x0f"
       "B",
       "A\u263c"
       "B"},
      {"a glyph typed as UTF-8 keeps its eighth bits",
       "A\xe2\x98\xba"
       "B",
       "A\u263a"
       "B"},
      {"an 8-bit letter typed as UTF-8 keeps its eighth bits",
       "A\xc3\xa9"
       "B",
       "A\u00e9"
       "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(type_until_row(c.keys, move_row(c.line))) << screen().dump();
    ASSERT_TRUE(type_until_row("\x15", move_row())) << screen().dump();
  }
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
}

// Keys typed together with the last answer, more than the program reads at
// once, are still in the terminal's input when the program ends: they are
// dropped with the terminal given back, and the shell reads none of them.
TEST_F(RawMode, KeysTypedAfterTheLastAnswerDoNotReachTheShell) {
  start();
  to_another_game_question();
  std::string typed_after;
  for (int i = 0; i < 1000; ++i) typed_after += "ls -l\r";
  ASSERT_GT(typed_after.size(), 4096u);
  // The program held still while the keys are typed, so that all of them are
  // in the terminal's input before it reads any: a long write reaches the
  // terminal in pieces.
  kill(session->pid(), SIGSTOP);
  ASSERT_EQ(session->wait_exit_or_stop_unread(timeout_ms), 256 + SIGSTOP);
  session->send("N\r" + typed_after);
  kill(session->pid(), SIGCONT);
  EXPECT_EQ(session->wait_exit(), 0);
  EXPECT_EQ(screen().row(19), "THANKS FOR PLAYING");
  EXPECT_EQ(session->unread_input(), 0);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
}

}  // namespace
}  // namespace korvale::testing
