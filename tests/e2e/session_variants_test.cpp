// The program started in sessions other than the plain one the other tests
// give it: with signals held in the mask it inherits, on a terminal that is
// not its controlling terminal, and under a job-control shell that takes the
// keys typed after the suspend key.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

constexpr const char* title_row = "                   *** KORVALE ***";

std::string move_row(const std::string& line) {
  return std::string(move_question) + " " + line;
}

class SessionVariants : public ::testing::Test, public GamePlayer {
 protected:
  SessionVariants() : GamePlayer(KORVALE_BINARY, 10000) {}
};

// Signals held in the mask the program inherits: a resize during an answer
// is still seen and draws the screen again; Ctrl-C is still a key.
TEST_F(SessionVariants, SignalsHeldInTheInheritedMask) {
  struct Case {
    const char* name;
    void (*in_child)();
  };
  const Case cases[] = {
      {"the resize signal held",
       [] {
         sigset_t held;
         sigemptyset(&held);
         sigaddset(&held, SIGWINCH);
         sigprocmask(SIG_BLOCK, &held, nullptr);
       }},
      {"every signal held",
       [] {
         sigset_t held;
         sigfillset(&held);
         sigprocmask(SIG_BLOCK, &held, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.in_child = c.in_child;
    start(25, 80, options);
    to_first_move();
    ASSERT_TRUE(type_until_row("4 C", move_row("4 C"))) << screen().dump();
    screen().feed("\x1b[2J\x1b[r\x1b[5;5Hgarbage");
    session->resize(30, 100);
    EXPECT_TRUE(session->wait_until([](const VtermScreen& s) {
      return s.row(1) == title_row && s.row(17) == move_row("4 C") && s.cursor_visible;
    })) << screen().dump();
    EXPECT_EQ(screen().row(5), "DO YOU WANT TO GO FIRST? Y");
    session->send("\x03");
    EXPECT_EQ(press_key_to_end(), 0);
    EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  }
}

// The session leader gives its controlling terminal up before the program
// starts: the terminal is still both standard streams, but it has no
// foreground process group for the program (tcgetpgrp fails). The program
// plays there as on any terminal and gives it back.
void without_a_controlling_terminal() {
  // Giving the terminal up sends the leader's group a hang-up: ignored here.
  signal(SIGHUP, SIG_IGN);
  if (ioctl(STDIN_FILENO, TIOCNOTTY) != 0) _exit(126);
  signal(SIGHUP, SIG_DFL);
}

TEST_F(SessionVariants, TerminalThatIsNotTheControllingOne) {
  PtyOptions options;
  options.in_child = without_a_controlling_terminal;
  start(25, 80, options);
  to_first_move();
  answer("3 D");
  ASSERT_TRUE(session->wait_for_text("I WILL MOVE TO")) << screen().dump();
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  EXPECT_EQ(screen().row(2), "THAT GIVES ME  1  OF YOUR PIECES");
  EXPECT_FALSE(same_settings(session->settings(), session->initial_settings));
  ASSERT_TRUE(type_until_row("X", move_row("X"))) << screen().dump();
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  EXPECT_TRUE(screen().cursor_visible);
}

// A job-control shell, as small as one can be: the session's leader runs the
// program as a job of its own, in the terminal's foreground. When the job
// stops, the shell takes the terminal and reads what was typed meanwhile
// (here it drops it), then brings the job back to the foreground and
// continues it, at once; it ends with the job's status.
void under_a_job_control_shell() {
  signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job < 0) _exit(125);
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    return;
  }
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) _exit(124);
    if (!WIFSTOPPED(status)) {
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    tcsetpgrp(STDIN_FILENO, getpgrp());
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetpgrp(STDIN_FILENO, job);
    kill(-job, SIGCONT);
  }
}

// Keys typed right after the suspend key, in the same burst, are the
// shell's: continued, the program does not take them into the answer, even
// those it had read together with the suspend key.
TEST_F(SessionVariants, KeysTypedAfterTheSuspendKeyAreTheShells) {
  PtyOptions options;
  options.in_child = under_a_job_control_shell;
  start(25, 80, options);
  to_first_move();
  ASSERT_TRUE(type_until_row("3 D", move_row("3 D"))) << screen().dump();
  // Whatever the shell writes meanwhile; continued, the program draws its
  // screen again.
  screen().feed("\x1b[2J\x1b[H");
  session->send(
      "\x1a"
      "fg\r");
  ASSERT_TRUE(session->wait_until([](const VtermScreen& s) {
    return s.row(1) == title_row && s.row(17) == move_row("3 D") && s.cursor_visible;
  })) << screen().dump();
  EXPECT_TRUE(type_until_row("X", move_row("3 DX"))) << screen().dump();
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
}

}  // namespace
}  // namespace korvale::testing
