// The ways a run ends besides its own endings: signals from outside, a
// terminal that stops reading, standard streams that fail. Whatever ends the
// process, the terminal is left as it was found, and at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

// No core files from the signals whose default action dumps one.
void no_core_files() {
  struct rlimit none {
    0, 0
  };
  setrlimit(RLIMIT_CORE, &none);
}

struct NamedSignal {
  int number;
  std::string name;
};

// Every signal whose default action ends the process, as signal(7) lists
// them, SIGKILL apart (it cannot be caught), and the real-time signals.
std::vector<NamedSignal> ending_signals() {
  std::vector<NamedSignal> all = {
      {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
      {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
      {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGUSR1, "SIGUSR1"},
      {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"}, {SIGPIPE, "SIGPIPE"},
      {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGSTKFLT, "SIGSTKFLT"},
      {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGVTALRM, "SIGVTALRM"},
      {SIGPROF, "SIGPROF"}, {SIGIO, "SIGIO"},     {SIGPWR, "SIGPWR"},
      {SIGSYS, "SIGSYS"},
  };
  for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) {
    all.push_back({n, "SIGRTMIN_plus_" + std::to_string(n - SIGRTMIN)});
  }
  return all;
}

void PrintTo(const NamedSignal& signal, std::ostream* out) {
  *out << signal.name << " (" << signal.number << ")";
}

std::string signal_name(const ::testing::TestParamInfo<NamedSignal>& info) {
  return info.param.name;
}

class AtAPrompt : public ::testing::Test, public GamePlayer {
 protected:
  AtAPrompt() : GamePlayer(KORVALE_BINARY, 10000) {}
  // A run on 80x25 that leaves no core file.
  void start(const PtyOptions& options = {}) {
    PtyOptions with_limits = options;
    const std::function<void()> own = options.in_child;
    with_limits.in_child = [own] {
      no_core_files();
      if (own) own();
    };
    GamePlayer::start(25, 80, with_limits);
  }
  // The terminal back as it was: settings, cursor shown, the whole screen
  // scrolling again.
  void expect_terminal_given_back() {
    EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
    EXPECT_TRUE(screen().cursor_visible);
    screen().feed("\x1b[25;1HEND\n");
    EXPECT_EQ(screen().row(24), "END") << screen().dump();
  }
};

class EndingSignal : public AtAPrompt, public ::testing::WithParamInterface<NamedSignal> {};

// The process ends by the very signal, with the terminal given back.
TEST_P(EndingSignal, EndsByItWithTheTerminalGivenBack) {
  start();
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  ASSERT_FALSE(same_settings(session->settings(), session->initial_settings));
  kill(session->pid(), GetParam().number);
  EXPECT_EQ(session->wait_exit(10000), 128 + GetParam().number);
  expect_terminal_given_back();
}

INSTANTIATE_TEST_SUITE_P(Every, EndingSignal, ::testing::ValuesIn(ending_signals()), signal_name);

// A long answer in insert mode with the edit position at its start: every
// key after it draws the rest of the line again, so that the output runs far
// ahead of the keys.
constexpr const char* long_line_in_insert_mode =
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "\x0b\x12";
// A character inserted and deleted again.
constexpr const char* redraw_keys = "B\x7f";

class SignalWhileOutputBlocked : public AtAPrompt,
                                 public ::testing::WithParamInterface<NamedSignal> {};

// Nobody reads the terminal and the program is stuck writing to it: the
// signal still ends it within a second, the settings given back.
TEST_P(SignalWhileOutputBlocked, EndsWithinASecond) {
  start();
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  session->send(long_line_in_insert_mode);
  ASSERT_TRUE(session->block_output(redraw_keys));
  const std::int64_t sent = now_ms();
  kill(session->pid(), GetParam().number);
  const int status = session->wait_exit_or_stop_unread(5000);
  const std::int64_t took = now_ms() - sent;
  EXPECT_EQ(status, 128 + GetParam().number);
  EXPECT_LT(took, 1000);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  std::printf("[ figure ] %s with the output blocked: ended after %lld ms\n",
              GetParam().name.c_str(), static_cast<long long>(took));
}

INSTANTIATE_TEST_SUITE_P(Common, SignalWhileOutputBlocked,
                         ::testing::Values(NamedSignal{SIGTERM, "SIGTERM"},
                                           NamedSignal{SIGINT, "SIGINT"},
                                           NamedSignal{SIGQUIT, "SIGQUIT"},
                                           NamedSignal{SIGHUP, "SIGHUP"}),
                         signal_name);

// The stop signal while the output is blocked: stopped within a second with
// the settings given back; continued, the program takes the terminal again
// at once, although it is still stuck in its write (busy), and plays on once
// the terminal reads again.
TEST_F(AtAPrompt, StopWhileOutputBlockedAndContinueWhileBusy) {
  start();
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  session->send(long_line_in_insert_mode);
  ASSERT_TRUE(session->block_output(redraw_keys));
  const struct termios raw = session->settings();
  ASSERT_FALSE(same_settings(raw, session->initial_settings));
  const std::int64_t sent = now_ms();
  kill(session->pid(), SIGTSTP);
  EXPECT_EQ(session->wait_exit_or_stop_unread(5000), 256 + SIGSTOP);
  EXPECT_LT(now_ms() - sent, 1000);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));

  kill(session->pid(), SIGCONT);
  const std::int64_t continued = now_ms();
  bool raw_again = false;
  while (!raw_again && now_ms() - continued < 1000) {
    raw_again = same_settings(session->settings(), raw);
  }
  EXPECT_TRUE(raw_again);
  // Still stuck in its write: nothing written since.
  const std::int64_t written = session->write_counts().bytes;
  struct timespec pause {
    0, 200 * 1000 * 1000
  };
  nanosleep(&pause, nullptr);
  EXPECT_EQ(session->write_counts().bytes, written);

  // Read again, it goes on: Ctrl-C breaks, a key ends the run.
  session->drain(500);
  session->send("\x03");
  ASSERT_TRUE(session->wait_for_text("Hit any key to return to system", 20000)) << screen().dump();
  EXPECT_EQ(press_key_to_end(), 0);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
}

// Ignored when the program starts (as under nohup), a signal stays ignored:
// the game goes on.
TEST_F(AtAPrompt, SignalsIgnoredAtStartStayIgnored) {
  for (const int ignored : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGTSTP}) {
    SCOPED_TRACE(ignored);
    PtyOptions options;
    options.in_child = [ignored] { signal(ignored, SIG_IGN); };
    start(options);
    ASSERT_TRUE(wait_for_prompt()) << screen().dump();
    kill(session->pid(), ignored);
    kill(session->pid(), ignored);
    session->send("Y\r");
    ASSERT_TRUE(session->wait_for_text("DO YOU WANT TO HAVE X OR O ?")) << screen().dump();
    session->send("\x03");
    EXPECT_EQ(press_key_to_end(), 0);
    expect_terminal_given_back();
  }
}

// A run with the standard input a pipe of `input`, the standard output as
// `stdout_setup` makes it in the child, the standard error a pipe.
struct StreamRun {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string error_output;
  std::int64_t took_ms = 0;
};

StreamRun run_with_output(std::string_view input, const std::function<void()>& stdout_setup) {
  int in[2];
  int err[2];
  if (pipe(in) != 0 || pipe(err) != 0) std::abort();
  const std::int64_t started = now_ms();
  const pid_t pid = start_on_streams(KORVALE_BINARY, in[0], -1, err[1], stdout_setup);
  close(in[0]);
  close(err[1]);
  const ssize_t written = ::write(in[1], input.data(), input.size());
  EXPECT_EQ(written, static_cast<ssize_t>(input.size()));
  close(in[1]);
  StreamRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
    run.error_output.append(buffer, static_cast<std::size_t>(n));
  }
  close(err[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  run.took_ms = now_ms() - started;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return run;
}

constexpr std::string_view whole_game = "N\r\nX\r\nN\r\n0\r\nY\r\nN\r\n";

void output_to(const char* path) {
  const int fd = open(path, O_WRONLY);
  dup2(fd, STDOUT_FILENO);
  close(fd);
}

// A pipe whose reader has gone.
void output_to_closed_pipe() {
  int ends[2];
  if (pipe(ends) != 0) _exit(126);
  close(ends[0]);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
}

// A standard output that refuses the game's text is a failure of the
// platform underneath: one line on the standard error, status 255, at once.
TEST(StreamFailures, OutputThatFailsEndsWithStatus255) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    int status;
    const char* error_output;
  };
  const Case cases[] = {
      {"a full disk", [] { output_to("/dev/full"); }, 255,
       "korvale: cannot write the standard output: No space left on device\n"},
      {"a closed pipe, SIGPIPE ignored",
       [] {
         signal(SIGPIPE, SIG_IGN);
         output_to_closed_pipe();
       },
       255, "korvale: cannot write the standard output: Broken pipe\n"},
      {"a closed standard output", [] { close(STDOUT_FILENO); }, 255,
       "korvale: cannot write the standard output: Bad file descriptor\n"},
      // With SIGPIPE in its default action the pipe's own signal ends the
      // run, quietly, as it ends any filter whose reader has gone.
      {"a closed pipe", [] { output_to_closed_pipe(); }, 128 + SIGPIPE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StreamRun run = run_with_output(whole_game, c.setup);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.error_output, c.error_output);
    EXPECT_LT(run.took_ms, 5000);
  }
}

// The wait for input failing is not the end of the input: status 255 and
// one line, no "Input past end of file". Here the running program is allowed
// no descriptors at all from its first question on, so that a wait for its
// answer fails; a standard input that is not open fails the same way.
TEST(StreamFailures, InputWaitThatFailsEndsWithStatus255) {
  int in[2];
  int out[2];
  int err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
  const pid_t pid = start_on_streams(KORVALE_BINARY, in[0], out[1], err[1], [] {
    // A sanitizer build's leak check at the exit needs descriptors of its
    // own, which this run is not allowed; it is no part of the ending.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  });
  close(in[0]);
  close(out[1]);
  close(err[1]);
  std::string output;
  char buffer[4096];
  while (output.find("STRATEGY? ") == std::string::npos) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0) << output;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  struct rlimit none {
    0, 0
  };
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &none, nullptr), 0);
  const ssize_t written = ::write(in[1], "Y\r\n", 3);
  EXPECT_EQ(written, 3);
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  std::string error_output;
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
    error_output.append(buffer, static_cast<std::size_t>(n));
  }
  close(in[1]);
  close(out[0]);
  close(err[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 255);
  EXPECT_EQ(output.find("Input past end of file"), std::string::npos) << output;
  EXPECT_EQ(error_output, "korvale: cannot read the standard input: Invalid argument\n");

  const StreamRun closed = run_with_output(whole_game, [] {
    output_to("/dev/null");
    close(STDIN_FILENO);
  });
  EXPECT_EQ(closed.status, 255);
  EXPECT_EQ(closed.error_output, "korvale: cannot read the standard input: Bad file descriptor\n");
}

// At a terminal with the output going to a full disk: the same ending, and
// the input terminal given back.
TEST_F(AtAPrompt, OutputFailureAtATerminalGivesItBack) {
  PtyOptions options;
  options.stdout_path = "/dev/full";
  start(options);
  EXPECT_EQ(session->wait_exit(10000), 255);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  EXPECT_NE(session->output.find("korvale: cannot write the standard output: No space left on "
                                 "device"),
            std::string::npos)
      << session->output;
}

}  // namespace
}  // namespace korvale::testing
