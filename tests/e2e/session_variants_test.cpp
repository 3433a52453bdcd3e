// The program started in sessions other than the plain one the other tests
// give it: with signals held in the mask it inherits or ignored, with keys
// typed before it starts, on a terminal that is not its controlling
// terminal, and under a job-control shell that takes the keys typed after
// the suspend key, below a parent that goes away; and what a stop from
// outside leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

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

// Signals held in the mask the program inherits, or ignored at its start: a
// resize during an answer is still seen and draws the screen again, and so
// does a continue after a stop from outside; Ctrl-C is still a key.
enum class Disturbance { resize, stop_and_continue };

TEST_F(SessionVariants, SignalsHeldOrIgnoredBeforeTheStart) {
  struct Case {
    const char* name;
    void (*in_child)();
    Disturbance disturbance;
  };
  const Case cases[] = {
      {"the resize signal held",
       [] {
         sigset_t held;
         sigemptyset(&held);
         sigaddset(&held, SIGWINCH);
         sigprocmask(SIG_BLOCK, &held, nullptr);
       },
       Disturbance::resize},
      {"every signal held",
       [] {
         sigset_t held;
         sigfillset(&held);
         sigprocmask(SIG_BLOCK, &held, nullptr);
       },
       Disturbance::resize},
      {"the resize signal ignored", [] { signal(SIGWINCH, SIG_IGN); }, Disturbance::resize},
      {"the continue signal held",
       [] {
         sigset_t held;
         sigemptyset(&held);
         sigaddset(&held, SIGCONT);
         sigprocmask(SIG_BLOCK, &held, nullptr);
       },
       Disturbance::stop_and_continue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.in_child = c.in_child;
    start(25, 80, options);
    to_first_move();
    ASSERT_TRUE(type_until_row("4 C", move_row("4 C"))) << screen().dump();
    if (c.disturbance == Disturbance::resize) {
      screen().feed("\x1b[2J\x1b[r\x1b[5;5Hgarbage");
      session->resize(30, 100);
    } else {
      // A stop no handler sees, then the continue.
      kill(session->pid(), SIGSTOP);
      ASSERT_EQ(session->wait_exit_or_stop_unread(timeout_ms), 256 + SIGSTOP);
      screen().feed("\x1b[2J\x1b[r\x1b[5;5Hgarbage");
      kill(session->pid(), SIGCONT);
    }
    EXPECT_TRUE(session->wait_until([](const VtermScreen& s) {
      return s.row(1) == title_row && s.row(17) == move_row("4 C") && s.cursor_visible;
    })) << screen().dump();
    EXPECT_EQ(screen().row(5), "DO YOU WANT TO GO FIRST? Y");
    session->send("\x03");
    EXPECT_EQ(press_key_to_end(), 0);
    EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  }
}

// Keys typed before the program starts, while the terminal is still the
// shell's, wait for it: the first of them answers the first question. (The
// terminal hands out single keys there, so that the program can start once
// one has been typed.)
TEST_F(SessionVariants, KeysTypedBeforeTheStartAreTaken) {
  PtyOptions options;
  options.settings = new_terminal_settings();
  options.settings->c_lflag &= ~static_cast<tcflag_t>(ICANON);
  options.in_child = [] {
    // The program starts once something has been typed.
    struct pollfd typed {
      STDIN_FILENO, POLLIN, 0
    };
    if (poll(&typed, 1, 10000) != 1) _exit(126);
  };
  start(25, 80, options);
  session->send("Y");
  EXPECT_TRUE(session->wait_until([](const VtermScreen& s) {
    return s.row(1) == title_row && s.row(3) == "SHOULD I PLAY MY BEST STRATEGY? Y";
  })) << screen().dump();
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
}

// Stopped from outside, the program gives the screen back with the cursor
// where it stood, shown: the shell writes its own line end. Only an ending
// leaves the cursor on a fresh line.
TEST_F(SessionVariants, StopFromOutsideLeavesTheCursorInPlace) {
  start();
  to_first_move();
  ASSERT_TRUE(type_until_row("3 D", move_row("3 D"))) << screen().dump();
  // The second stop is handled as the first one.
  for (const char* round : {"the first stop", "the second stop"}) {
    SCOPED_TRACE(round);
    kill(session->pid(), SIGTSTP);
    const int stopped = session->wait_exit_or_stop_unread(timeout_ms);
    ASSERT_TRUE(stopped == 256 + SIGTSTP || stopped == 256 + SIGSTOP) << stopped;
    // Stopped, the program has written everything it writes for the stop.
    session->drain(100);
    EXPECT_TRUE(screen().cursor_visible);
    EXPECT_EQ(screen().cursor_row(), 17);
    EXPECT_EQ(screen().cursor_col(), 29);
    EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
    kill(session->pid(), SIGCONT);
    ASSERT_TRUE(session->wait_until([this](const VtermScreen& s) {
      return s.cursor_visible && !same_settings(session->settings(), session->initial_settings);
    })) << screen().dump();
  }
  ASSERT_TRUE(type_until_row("X", move_row("3 DX"))) << screen().dump();
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
}

// At a terminal that does not turn a line feed into a carriage return and a
// line feed on output, an ending signal still leaves the cursor at the start
// of the row below the game's last line.
TEST_F(SessionVariants, EndingSignalLeavesAFreshLineWithoutNewlineTranslation) {
  PtyOptions options;
  struct termios settings = new_terminal_settings();
  settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  options.settings = settings;
  start(25, 80, options);
  to_first_move();
  ASSERT_TRUE(type_until_row("3 D", move_row("3 D"))) << screen().dump();
  kill(session->pid(), SIGTERM);
  EXPECT_EQ(session->wait_exit(timeout_ms), 128 + SIGTERM);
  EXPECT_EQ(screen().cursor_row(), 18);
  EXPECT_EQ(screen().cursor_col(), 1);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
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
// stops (a stop from outside the session apart), the shell takes the
// terminal and reads what was typed meanwhile (here it says whether there is
// any, and drops it), then brings the job back to the foreground and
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
    // A stop from outside the session (the test's) is the test's to end.
    if (WSTOPSIG(status) == SIGSTOP) continue;
    tcsetpgrp(STDIN_FILENO, getpgrp());
    int typed = 0;
    ioctl(STDIN_FILENO, FIONREAD, &typed);
    const std::string_view report =
        typed > 0 ? "[the shell reads the keys]\r\n" : "[no keys for the shell]\r\n";
    if (write(STDOUT_FILENO, report.data(), report.size()) < 0) _exit(123);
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

// Keys typed after the suspend key that the program had not read when it
// stopped stay in the terminal's input for the shell.
TEST_F(SessionVariants, KeysTheProgramDidNotReadAfterTheSuspendKeyReachTheShell) {
  PtyOptions options;
  options.in_child = under_a_job_control_shell;
  start(25, 80, options);
  to_first_move();
  ASSERT_TRUE(type_until_row("3 D", move_row("3 D"))) << screen().dump();
  std::string typed = "\x1a";
  // More than the program reads at once.
  for (int i = 0; i < 1000; ++i) typed += "ls -l\r";
  screen().feed("\x1b[2J\x1b[H");
  // The program held still while the keys are typed, so that all of them are
  // in the terminal's input before it reads any: a long write reaches the
  // terminal in pieces.
  const pid_t program = program_below(session->pid(), timeout_ms);
  ASSERT_GT(program, 0);
  kill(program, SIGSTOP);
  ASSERT_TRUE(session->wait_until([program](const VtermScreen&) {
    std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
    std::string pid_field, name, state;
    return stat >> pid_field >> name >> state && state == "T";
  })) << screen().dump();
  session->send(typed);
  kill(program, SIGCONT);
  // The shell has seen keys, then the program, continued, draws its screen.
  ASSERT_TRUE(session->wait_until([this](const VtermScreen& s) {
    const std::size_t seen = session->output.find("[the shell reads the keys]");
    return seen != std::string::npos &&
           session->output.find("\x1b[?25l\x1b[1;24r\x1b[2J", seen) != std::string::npos &&
           s.row(1) == title_row && s.row(17) == move_row("3 D") && s.cursor_visible;
  })) << session->output.substr(session->output.size() > 300 ? session->output.size() - 300 : 0);
  EXPECT_TRUE(type_until_row("X", move_row("3 DX"))) << screen().dump();
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
}

// In a session whose leader's parent started it (a terminal emulator, this
// test), no shell could continue a stop: the suspend key changes nothing,
// not even the screen, and the keys after it are the answer's.
TEST_F(SessionVariants, SuspendKeyWhereNoShellCouldContinueWritesNothing) {
  start();
  to_first_move();
  ASSERT_TRUE(type_until_row("3 D", move_row("3 D"))) << screen().dump();
  const std::size_t before = session->output.size();
  session->send(
      "\x1a"
      "X");
  ASSERT_TRUE(type_until_row("", move_row("3 DX"))) << screen().dump();
  EXPECT_EQ(session->output.substr(before), "X");
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
}

// The program's parent in the session (as a shell would be) goes away while
// the program runs: the session's leader, which takes in the orphans of its
// session, becomes its parent and ends with its status. The parent the
// program found at start is the one that could have continued a stop.
void below_a_parent_that_goes_away() {
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) _exit(126);
  const pid_t parent = fork();
  if (parent < 0) _exit(125);
  if (parent == 0) {
    const pid_t program = fork();
    if (program < 0) _exit(125);
    if (program == 0) return;
    for (;;) pause();
  }
  int status = 0;
  int program_status = 0;
  for (pid_t ended; (ended = wait(&status)) > 0;) {
    if (ended != parent) program_status = status;
  }
  _exit(WIFEXITED(program_status) ? WEXITSTATUS(program_status) : 128 + WTERMSIG(program_status));
}

// The parent of a process, from /proc; -1 when it cannot be read.
pid_t parent_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end_of_name = line.rfind(')');
  if (end_of_name == std::string::npos) return -1;
  std::istringstream fields(line.substr(end_of_name + 1));
  char state = 0;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

// Once the parent it started under is gone, no shell could continue a stop:
// the suspend key changes nothing, as where the parent is outside the
// session.
TEST_F(SessionVariants, SuspendKeyOnceTheParentIsGoneWritesNothing) {
  PtyOptions options;
  options.in_child = below_a_parent_that_goes_away;
  start(25, 80, options);
  to_first_move();
  ASSERT_TRUE(type_until_row("3 D", move_row("3 D"))) << screen().dump();
  const pid_t parent = program_below(session->pid(), timeout_ms);
  ASSERT_GT(parent, 0);
  const pid_t program = program_below(parent, timeout_ms);
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(parent, SIGKILL), 0);
  const std::int64_t deadline = now_ms() + timeout_ms;
  while (parent_of(program) != session->pid() && now_ms() < deadline) session->drain(10);
  ASSERT_EQ(parent_of(program), session->pid());
  const std::size_t before = session->output.size();
  session->send(
      "\x1a"
      "X");
  ASSERT_TRUE(type_until_row("", move_row("3 DX"))) << screen().dump();
  EXPECT_EQ(session->output.substr(before), "X");
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
}

// The terminal hangs up at a question while the hang-up signal is ignored
// (as under nohup): the input ends, as a closed terminal's does, and the
// report that follows cannot be written, so the run ends with status 255
// and that failure on the standard error.
TEST_F(SessionVariants, HangUpWithTheHangUpSignalIgnored) {
  const std::string errors = ::testing::TempDir() + "korvale-hang-up-errors";
  PtyOptions options;
  options.in_child = [errors] {
    signal(SIGHUP, SIG_IGN);
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    close(fd);
  };
  start(25, 80, options);
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  session->hang_up();
  EXPECT_EQ(session->wait_exit_or_stop_unread(timeout_ms), 255);
  std::ifstream file(errors);
  std::stringstream written;
  written << file.rdbuf();
  EXPECT_EQ(written.str(), "korvale: cannot write the standard output: Input/output error\n");
  std::remove(errors.c_str());
}

}  // namespace
}  // namespace korvale::testing
