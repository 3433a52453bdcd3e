// The terminal's own suspend character at a pseudo-terminal without a
// job-control shell: what it does when no shell could continue a stop, when
// the terminal's settings have none, and in the key wait. (With a shell:
// tmux_test.cpp.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

constexpr const char* title_row = "                   *** KORVALE ***";
constexpr const char* arrow_right = "\u2192";  // the glyph of code 26
constexpr const char* arrow_down = "\u2193";   // the glyph of code 25

std::string move_row(const std::string& line) {
  return std::string(move_question) + " " + line;
}

// A new terminal's settings, changed by `change`.
struct termios settings_with(void (*change)(struct termios&)) {
  struct termios t = new_terminal_settings();
  change(t);
  return t;
}

// Runs the program one process further down: its parent, the session's
// leader, is in its session and its process group, yet the group has no
// parent outside it in the session (no shell), so that no stop could be
// continued.
void under_a_leader_without_a_shell() {
  const pid_t child = fork();
  if (child == 0) return;
  int status = 0;
  waitpid(child, &status, 0);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

class Suspend : public ::testing::Test, public GamePlayer {
 protected:
  Suspend() : GamePlayer(KORVALE_BINARY, 10000) {}
};

// Where no shell could continue a stop, the suspend character does nothing;
// where the settings have no suspend character, it is a character of the
// line like any other control character.
TEST_F(Suspend, KeyWithoutJobControlOrWithoutSuspendCharacter) {
  struct Case {
    const char* name;
    std::optional<struct termios> settings;
    void (*in_child)();
    std::string keys;
    std::string line;  // the answer after "3 D" and the keys, then X
  };
  const Case cases[] = {
      {"suspend character, no shell", {}, nullptr, "\x1a", "3 DX"},
      {"suspend character, no shell, ctrl-y typed",
       {},
       nullptr,
       "\x19\x1a",
       std::string("3 D") + arrow_down + "X"},
      {"suspend character, a leader but no shell",
       {},
       under_a_leader_without_a_shell,
       "\x1a",
       "3 DX"},
      {"suspend character disabled",
       settings_with([](struct termios& t) { t.c_cc[VSUSP] = _POSIX_VDISABLE; }), nullptr, "\x1a",
       std::string("3 D") + arrow_right + "X"},
      {"terminal signals off",
       settings_with([](struct termios& t) { t.c_lflag &= ~static_cast<tcflag_t>(ISIG); }), nullptr,
       "\x1a", std::string("3 D") + arrow_right + "X"},
      {"another suspend character", settings_with([](struct termios& t) { t.c_cc[VSUSP] = 25; }),
       nullptr, "\x19\x1a", std::string("3 D") + arrow_right + "X"},
      {"another suspend character, the usual one typed",
       settings_with([](struct termios& t) { t.c_cc[VSUSP] = 25; }), nullptr, "\x1a\x19",
       std::string("3 D") + arrow_right + "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.settings = c.settings;
    if (c.in_child != nullptr) options.in_child = c.in_child;
    start(25, 80, options);
    to_first_move();
    ASSERT_TRUE(type_until_row("3 D", move_row("3 D"))) << screen().dump();
    const struct termios raw = session->settings();
    session->send(c.keys);
    EXPECT_TRUE(type_until_row("X", move_row(c.line))) << screen().dump();
    EXPECT_TRUE(same_settings(session->settings(), raw));
    EXPECT_EQ(screen().row(1), title_row);
    EXPECT_EQ(screen().cursor_row(), 17);
    session->send("\x03");
    EXPECT_EQ(press_key_to_end(), 0);
    EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  }
}

// Stopped and continued during the key wait, the program draws its screen
// again, "Hit any key to return to system" with it, and still waits for the
// key.
TEST_F(Suspend, StopAndContinueDuringTheKeyWait) {
  start();
  to_first_move();
  ASSERT_TRUE(type_until_row("3 D", move_row("3 D")));
  session->send("\x03");
  ASSERT_TRUE(session->wait_for_text("Hit any key to return to system")) << screen().dump();
  session->drain(800);
  ASSERT_NO_FATAL_FAILURE(stop_and_continue());
  ASSERT_TRUE(session->wait_until([](const VtermScreen& s) {
    return s.row(1) == title_row && s.row(18) == "Hit any key to return to system";
  })) << screen().dump();
  EXPECT_EQ(screen().row(17), move_row("3 D*Break*"));
  EXPECT_FALSE(screen().cursor_visible);
  session->send("x");
  EXPECT_EQ(session->wait_exit(10000), 0);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  EXPECT_EQ(screen().cursor_row(), 19);
}

// From a stream that is not a terminal the byte 26 is a character of the
// answer.
TEST(SuspendFromAStream, ByteIsACharacter) {
  int status = -1;
  const std::string output =
      run_with_pipes(KORVALE_BINARY, "Y\x1a\r\nX\x1a\r\nN\r\n0\r\nY\r\nN\r\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("STRATEGY? Y\x1a\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("X OR O ? X\x1a\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("THANKS FOR PLAYING\r\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace korvale::testing
