// The terminal is the program's only in the foreground, however it leaves
// the foreground: here another process of the session takes the terminal's
// foreground from the running program, without stopping it (as no shell
// does, but as any process of the session may), and resizes it. The
// program, which asks for the foreground once per wait, writes nothing from
// then on and stops as the kernel stops a job; given the foreground back and
// continued, it draws its screen again and plays on.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

constexpr int wait_ms = 10000;
constexpr const char* title_row = "                   *** KORVALE ***";

std::string move_row(const std::string& line) {
  return std::string(move_question) + " " + line;
}

// The session's leader runs the program as a job of its own in the
// terminal's foreground. At SIGUSR1 it takes the foreground for its own
// group and resizes the program (a SIGWINCH, the size unchanged: a repaint
// to draw); at SIGUSR2 it gives the foreground back and continues the job.
// At each stop of the job it writes "[stopped by N]" (N the stop signal); it
// ends with the job's status.
void under_a_leader_that_takes_the_foreground() {
  signal(SIGTTOU, SIG_IGN);
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGUSR1);
  sigaddset(&wanted, SIGUSR2);
  sigaddset(&wanted, SIGCHLD);
  sigprocmask(SIG_BLOCK, &wanted, nullptr);
  const pid_t job = fork();
  if (job < 0) _exit(125);
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &wanted, nullptr);
    return;
  }
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  for (;;) {
    int taken = 0;
    if (sigwait(&wanted, &taken) != 0) _exit(124);
    if (taken == SIGUSR1) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
      kill(job, SIGWINCH);
    } else if (taken == SIGUSR2) {
      tcsetpgrp(STDIN_FILENO, job);
      kill(-job, SIGCONT);
    } else {
      int status = 0;
      while (waitpid(job, &status, WNOHANG | WUNTRACED) == job) {
        if (!WIFSTOPPED(status)) {
          _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        const std::string report = "[stopped by " + std::to_string(WSTOPSIG(status)) + "]\r\n";
        if (write(STDOUT_FILENO, report.data(), report.size()) < 0) _exit(123);
      }
    }
  }
}

// The leader's report of a stop by `signal_number`, without its CR.
std::string report_of(int signal_number) {
  return "[stopped by " + std::to_string(signal_number) + "]\n";
}

// Whether `output` holds the leader's report of a stop at the terminal (by
// SIGTTIN or SIGTTOU), as a job that uses its terminal from the background
// is stopped.
bool stopped_at_the_terminal(const std::string& output) {
  for (const int signal_number : {SIGTTIN, SIGTTOU}) {
    if (output.find("[stopped by " + std::to_string(signal_number) + "]") != std::string::npos) {
      return true;
    }
  }
  return false;
}

class Foreground : public ::testing::Test, public GamePlayer {
 protected:
  Foreground() : GamePlayer(KORVALE_BINARY, wait_ms) {}
};

// Where the program is when it loses the foreground: waiting for a key (its
// last look at the foreground made before its last write), or in the pause
// of the key wait (between the write of its message and the wait for the
// key).
TEST_F(Foreground, TakenWithoutAStopTheProgramWritesNothingAndStops) {
  struct Case {
    const char* name;
    bool in_the_key_wait;
  };
  const Case cases[] = {
      {"waiting for a key", false},
      {"in the pause of the key wait", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.in_child = under_a_leader_that_takes_the_foreground;
    start(25, 80, options);
    to_first_move();
    ASSERT_TRUE(type_until_row("3 D", move_row("3 D"))) << screen().dump();
    const pid_t leader = session->pid();
    if (c.in_the_key_wait) {
      session->send("\x03");
      ASSERT_TRUE(session->wait_for_text("Hit any key to return to system")) << screen().dump();
    }
    const std::size_t before = session->output.size();
    kill(leader, SIGUSR1);
    ASSERT_TRUE(session->wait_until([this, before](const VtermScreen&) {
      return stopped_at_the_terminal(session->output.substr(before));
    })) << session->output.substr(before);
    // Nothing but the leader's report, whose line end the terminal's
    // settings of the moment may have turned into CR CR LF.
    session->drain(0);
    std::string since = session->output.substr(before);
    std::erase(since, '\r');
    EXPECT_TRUE(since == report_of(SIGTTIN) || since == report_of(SIGTTOU)) << since;

    screen().feed("\x1b[2J\x1b[H");
    kill(leader, SIGUSR2);
    const std::string last_row = c.in_the_key_wait ? "Hit any key to return to system" : "";
    ASSERT_TRUE(session->wait_until([&last_row](const VtermScreen& s) {
      return s.row(1) == title_row && s.row(17).rfind(move_row("3 D"), 0) == 0 &&
             s.row(18) == last_row;
    })) << screen().dump();
    if (!c.in_the_key_wait) {
      EXPECT_TRUE(type_until_row("X", move_row("3 DX"))) << screen().dump();
      session->send("\x03");
    }
    EXPECT_EQ(press_key_to_end(), 0);
    EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  }
}

// The bytes a process has written so far (its wchar), -1 when unknown.
long long bytes_written_by(pid_t pid) {
  return write_counts_of(pid).bytes;
}

// The keys that block the output, as many times as the terminal's input
// holds at once.
std::string redraw_keys() {
  std::string keys;
  for (int i = 0; i < 900; ++i) keys += blocked_output_keys;
  return keys;
}

// Stuck in the middle of a write, with keys read in whose output comes to
// several times its output buffer (64 KiB), the program loses the
// foreground: the write under way goes out once the terminal reads again,
// none after it, and the program stops.
TEST_F(Foreground, TakenDuringAWriteNoLaterWriteGoesOut) {
  PtyOptions options;
  options.in_child = under_a_leader_that_takes_the_foreground;
  start(25, 80, options);
  to_first_move();
  const pid_t leader = session->pid();
  const pid_t program = program_below(leader, wait_ms);
  ASSERT_GT(program, 0);
  session->send(long_line_in_insert_mode(92));
  ASSERT_TRUE(session->wait_until([](const VtermScreen& s) {
    return s.row(18) == std::string(37, 'A') && s.cursor_row() == 17;
  })) << screen().dump();
  // The keys typed while the program is stopped, so that it reads them at
  // once, then continued with nobody reading its output.
  kill(program, SIGSTOP);
  ASSERT_TRUE(session->wait_until([program](const VtermScreen&) {
    return process_state(program) == "T";
  })) << screen().dump();
  session->send(redraw_keys());
  kill(program, SIGCONT);
  // Blocked: every key read, nothing written for a while.
  long long written = -1;
  std::int64_t still_since = now_ms();
  const std::int64_t deadline = now_ms() + wait_ms;
  while (now_ms() < deadline) {
    const long long now_written = bytes_written_by(program);
    if (now_written != written || session->unread_input() != 0) {
      written = now_written;
      still_since = now_ms();
    } else if (now_ms() - still_since >= 300) {
      break;
    }
    struct pollfd none {};
    poll(&none, 0, 10);
  }
  ASSERT_GE(now_ms() - still_since, 300) << "not blocked";
  const std::size_t before = session->output.size();
  kill(leader, SIGUSR1);
  ASSERT_TRUE(session->wait_until(
      [this, before](const VtermScreen&) {
        return stopped_at_the_terminal(session->output.substr(before));
      },
      20000))
      << session->output.substr(session->output.size() > 300 ? session->output.size() - 300 : 0);
  EXPECT_LE(bytes_written_by(program) - written, 65536);
  EXPECT_EQ(process_state(program), "T");

  screen().feed("\x1b[2J\x1b[H");
  kill(leader, SIGUSR2);
  ASSERT_TRUE(
      session->wait_until([](const VtermScreen& s) { return s.row(1) == title_row; }, 20000))
      << screen().dump();
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
}

}  // namespace
}  // namespace korvale::testing
