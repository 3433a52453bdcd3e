// The terminal's output processing is the program's to leave off only while
// it holds the terminal: whatever else writes there comes out with its line
// ends right. Another process's text after a signal ended or stopped the
// program, wherever the program was; the program's own error lines and the
// C++ run-time's report while it holds the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

constexpr int wait_ms = 10000;

// Lines with LF alone, as programs write them for a terminal that makes LF
// CR LF.
constexpr const char* lines_of_another_writer = "one\ntwo\nthree\n";

// The screen shows the other writer's lines one under the other, the second
// and third each from the start of its row (what the program left further
// along those rows may still show), and the cursor at the start of the row
// below them.
void expect_other_writers_lines(PtySession& session) {
  const auto two_at = [](const VtermScreen& s) {
    for (int row = 1; row < s.rows(); ++row) {
      if (s.row(row).starts_with("two") && s.row(row + 1).starts_with("three")) return row;
    }
    return 0;
  };
  ASSERT_TRUE(session.wait_until([&](const VtermScreen& s) { return two_at(s) != 0; }))
      << session.screen.dump();
  const VtermScreen& s = session.screen;
  const int two = two_at(s);
  ASSERT_GT(two, 1);
  EXPECT_NE(s.row(two - 1).find("one"), std::string::npos) << s.dump();
  EXPECT_EQ(s.cursor_row(), two + 2) << s.dump();
  EXPECT_EQ(s.cursor_col(), 1) << s.dump();
}

class AnotherWriter : public ::testing::Test, public GamePlayer {
 protected:
  AnotherWriter() : GamePlayer(KORVALE_BINARY, wait_ms) {}
};

// Ended by a signal while waiting for a key or stuck in the middle of a
// write, or stopped: the terminal's own settings are back, so that another
// process's lines (the shell's report, its prompt, any later text) start at
// column 1; continued after the stop, the game plays on.
TEST_F(AnotherWriter, LineEndsRightAfterASignalEndingOrStop) {
  struct Case {
    const char* name;
    int signal_number;
    bool output_blocked;
  };
  const Case cases[] = {
      {"SIGTERM waiting for a key", SIGTERM, false},
      {"SIGHUP waiting for a key", SIGHUP, false},
      {"SIGQUIT waiting for a key", SIGQUIT, false},
      {"SIGTERM in the middle of a write", SIGTERM, true},
      {"SIGHUP in the middle of a write", SIGHUP, true},
      {"SIGQUIT in the middle of a write", SIGQUIT, true},
      {"SIGTSTP waiting for a key", SIGTSTP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    to_first_move();
    if (c.output_blocked) {
      session->send(long_line_in_insert_mode(92));
      ASSERT_TRUE(session->block_output(blocked_output_keys));
    } else {
      ASSERT_TRUE(type_until_row("3 D", std::string(move_question) + " 3 D")) << screen().dump();
    }
    kill(session->pid(), c.signal_number);
    if (c.signal_number == SIGTSTP) {
      ASSERT_EQ(session->wait_exit_or_stop_unread(wait_ms), 256 + SIGSTOP);
      session->drain(0);
    } else {
      ASSERT_EQ(session->wait_exit(wait_ms), 128 + c.signal_number);
    }
    EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
    session->write_to_terminal(lines_of_another_writer);
    ASSERT_NO_FATAL_FAILURE(expect_other_writers_lines(*session));
    if (c.signal_number == SIGTSTP) {
      kill(session->pid(), SIGCONT);
      ASSERT_TRUE(session->wait_until([](const VtermScreen& s) {
        return s.row(17) == std::string(move_question) + " 3 D" && s.cursor_visible;
      })) << screen().dump();
      session->send("\x03");
      EXPECT_EQ(press_key_to_end(), 0);
      EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
    }
  }
}

// What the program writes to its error stream while it holds the terminal,
// its own lines and the C++ run-time's report at a terminate, comes out with
// each line at the start of its row; the settings are the terminal's own at
// the end.
TEST(ErrorStreamWhileHeld, LinesStartAtColumnOne) {
  struct Case {
    const char* name;
    const char* key;
    int status;
    std::vector<std::string> rows;  // from row 1
  };
  const Case cases[] = {
      {"the terminal's error lines", "e", 0, {"game text", "first", "second", "end"}},
      {"terminate",
       "t",
       128 + SIGABRT,
       {"game text", "", "terminate called after throwing an instance of 'std::runtime_error'",
        "  what():  probe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(KORVALE_HOLDING_PROBE, 25, 80);
    ASSERT_TRUE(session.wait_for_text("game text")) << session.screen.dump();
    session.send(c.key);
    EXPECT_EQ(session.wait_exit(wait_ms), c.status);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(session.screen.row(static_cast<int>(i) + 1), c.rows[i]) << session.screen.dump();
    }
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
  }
}

}  // namespace
}  // namespace korvale::testing
