// The ways a run ends besides its own endings: signals from outside, a
// terminal that stops reading, standard streams that fail. Whatever ends the
// process, the terminal is left as it was found, and at once.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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

class SignalWhileOutputBlocked : public AtAPrompt,
                                 public ::testing::WithParamInterface<NamedSignal> {};

// Nobody reads the terminal and the program is stuck writing to it: the
// signal still ends it within a second, the settings given back.
TEST_P(SignalWhileOutputBlocked, EndsWithinASecond) {
  start();
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  session->send(long_line_in_insert_mode(184));
  ASSERT_TRUE(session->block_output(blocked_output_keys));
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
  session->send(long_line_in_insert_mode(184));
  ASSERT_TRUE(session->block_output(blocked_output_keys));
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
  // A program that ends early (its output refused) may have closed the pipe.
  write_to_child(in[1], input);
  close(in[1]);
  StreamRun run;
  // A run that still waits after ten seconds is ended, and fails the test.
  const std::int64_t deadline = started + 10000;
  char buffer[4096];
  for (;;) {
    struct pollfd readable {
      err[0], POLLIN, 0
    };
    const std::int64_t left = deadline - now_ms();
    if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = ::read(err[0], buffer, sizeof buffer);
    if (n <= 0) break;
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

// A standard input that cannot be read is a failure of the platform
// underneath, not the end of the input: status 255 and one line, no "Input
// past end of file", at once. A listening socket and an epoll descriptor
// never show input to poll, although a read fails at once.
TEST(StreamFailures, InputThatCannotBeReadEndsWithStatus255) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    const char* error_output;
  };
  const Case cases[] = {
      {"a closed standard input", [] { close(STDIN_FILENO); },
       "korvale: cannot read the standard input: Bad file descriptor\n"},
      {"a listening socket",
       [] {
         const int listening = socket(AF_INET, SOCK_STREAM, 0);
         struct sockaddr_in address {};
         address.sin_family = AF_INET;
         address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
         if (listening < 0 ||
             bind(listening, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
             listen(listening, 1) != 0) {
           _exit(126);
         }
         dup2(listening, STDIN_FILENO);
         close(listening);
       },
       "korvale: cannot read the standard input: Transport endpoint is not connected\n"},
      {"an epoll descriptor",
       [] {
         const int epoll = epoll_create1(0);
         if (epoll < 0) _exit(126);
         dup2(epoll, STDIN_FILENO);
         close(epoll);
       },
       "korvale: cannot read the standard input: Invalid argument\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StreamRun run = run_with_output(whole_game, [&c] {
      output_to("/dev/null");
      c.setup();
    });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.error_output, c.error_output);
    EXPECT_LT(run.took_ms, 5000);
  }
}

// Allowed no descriptors at all (a limit of none), the program cannot poll
// its input; a plain read still works, and the game is played to its end.
// Through pipes, the limit set once the first question is asked:
TEST(NoDescriptorsLeft, PipedGameIsPlayedToItsEnd) {
  int in[2];
  int out[2];
  int err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
  const pid_t pid = start_on_streams(KORVALE_BINARY, in[0], out[1], err[1], [] {
    // A sanitizer build's leak check at the exit needs descriptors of its
    // own, which this run is not allowed; it is no part of the game.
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
  // One answer at a time, each once its question is asked: every answer is
  // waited for under the limit.
  const auto questions = [&output] {
    std::size_t count = 0;
    for (std::size_t at = output.find("? "); at != std::string::npos;
         at = output.find("? ", at + 1)) {
      ++count;
    }
    return count;
  };
  for (std::string_view rest = whole_game; !rest.empty();) {
    const std::size_t line_end = rest.find('\n') + 1;
    const std::size_t asked = questions();
    EXPECT_TRUE(write_to_child(in[1], rest.substr(0, line_end)));
    rest.remove_prefix(line_end);
    for (ssize_t n = 1; n > 0 && questions() == asked;) {
      n = ::read(out[0], buffer, sizeof buffer);
      if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(in[1]);
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  std::string error_output;
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
    error_output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  close(err[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_NE(output.find("THANKS FOR PLAYING\r\n"), std::string::npos) << output;
  EXPECT_EQ(error_output, "");
}

// and at a terminal, the limit set once the first question is asked (the
// sanitizer build, linked dynamically, could not even start without
// descriptors): answers, the break and the key wait.
TEST_F(AtAPrompt, NoDescriptorsLeftAtATerminal) {
  PtyOptions options;
  options.in_child = [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); };
  start(options);
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  struct rlimit none {
    0, 0
  };
  ASSERT_EQ(prlimit(session->pid(), RLIMIT_NOFILE, &none, nullptr), 0);
  ASSERT_NO_FATAL_FAILURE(to_first_move());
  ASSERT_TRUE(type_until_row("3 D", std::string(move_question) + " 3 D")) << screen().dump();
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
  expect_terminal_given_back();
}

// The program one process below a shell that has no job control and ignores
// the hang-up, `sh -c 'trap : HUP; korvale'`: the hang-up signal goes to the
// session's leader, the shell, and never reaches the program; the group is
// orphaned, so the kernel takes no stop by the stop signal either.
void under_a_shell_that_ignores_hangups() {
  no_core_files();
  const std::string command = std::string("trap : HUP; ") + KORVALE_BINARY;
  execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Ends the program below the shell, should a test leave it running: killing
// the shell alone would leave it behind.
struct KillAtEnd {
  pid_t pid;
  ~KillAtEnd() {
    if (pid > 0) kill(pid, SIGKILL);
  }
};

// A hang-up that no signal tells of: whatever the program waits for (the
// repaint of a terminal too small, an answer, the key), it notices that the
// terminal is gone and ends within a few seconds.
TEST(HangUpWithoutASignal, EveryWaitNoticesIt) {
  struct Case {
    const char* name;
    int rows;
    int cols;
    std::function<bool(GamePlayer&)> to_the_wait;
  };
  const Case cases[] = {
      {"the size notice", 20, 60,
       [](GamePlayer& p) { return p.session->wait_for_text("needs a terminal"); }},
      {"a question", 25, 80, [](GamePlayer& p) { return p.wait_for_prompt(); }},
      {"the key wait", 25, 80,
       [](GamePlayer& p) {
         if (!p.wait_for_prompt()) return false;
         p.session->send("\x03");
         if (!p.session->wait_for_text("Hit any key to return to system")) return false;
         // Past the pause, in the wait for the key itself.
         p.session->drain(800);
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GamePlayer player(KORVALE_BINARY, 10000);
    PtyOptions options;
    options.in_child = under_a_shell_that_ignores_hangups;
    player.start(c.rows, c.cols, options);
    ASSERT_TRUE(c.to_the_wait(player)) << player.screen().dump();
    const KillAtEnd program{program_below(player.session->pid(), 5000)};
    ASSERT_GT(program.pid, 0);
    const std::int64_t hung_up = now_ms();
    player.session->hang_up();
    EXPECT_NE(player.session->wait_exit_or_stop_unread(5000), -1);
    EXPECT_LT(now_ms() - hung_up, 5000);
  }
}

// A stop signal from outside that no shell could continue (the kernel takes
// no stop in an orphaned process group) is not taken: the game goes on, the
// terminal still the program's.
TEST(OrphanedGroup, StopSignalIsNotTaken) {
  GamePlayer player(KORVALE_BINARY, 10000);
  PtyOptions options;
  options.in_child = under_a_shell_that_ignores_hangups;
  player.start(25, 80, options);
  ASSERT_TRUE(player.wait_for_prompt()) << player.screen().dump();
  const KillAtEnd program{program_below(player.session->pid(), 5000)};
  ASSERT_GT(program.pid, 0);
  const struct termios raw = player.session->settings();
  const std::size_t written_before = player.session->output.size();
  kill(program.pid, SIGTSTP);
  // The stop came and went: the terminal given back (keys typed for the
  // program meanwhile are dropped), then taken again and the screen drawn.
  ASSERT_TRUE(player.session->wait_until([&](const VtermScreen&) {
    const std::string& out = player.session->output;
    const std::size_t reset = out.find("\x1b[0 q", written_before);
    return reset != std::string::npos &&
           out.find("\x1b[?25l\x1b[1;24r\x1b[2J", reset) != std::string::npos &&
           player.screen().cursor_visible;
  })) << player.screen().dump();
  player.answer("Y");
  EXPECT_TRUE(player.session->wait_for_text("DO YOU WANT TO HAVE X OR O ?"))
      << player.screen().dump();
  EXPECT_TRUE(same_settings(player.session->settings(), raw));
  player.session->send("\x03");
  EXPECT_EQ(player.press_key_to_end(), 0);
  EXPECT_TRUE(same_settings(player.session->settings(), player.session->initial_settings));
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
