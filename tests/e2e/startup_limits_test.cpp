// Runs that end before the game could start or before it could read: the
// address space too small for the program's data, and a standard input that
// fails while the output is a terminal. Each ends in one of the program's
// own endings, never by an abort, and gives the screen back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/pty_session.h"

namespace korvale::testing {
namespace {

// What one run on pipes gives.
struct LimitedRun {
  bool exited = false;
  int status = -1;
  int signal = 0;
  std::string output;
};

// The dynamically linked program with its address space limited to
// `limit_kb`, the answer "N" and then the end of the input on its standard
// input.
LimitedRun run_within(long limit_kb) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::abort();
  // The answer waits in the pipe before the program starts, so that writing
  // it never meets a program that has already gone.
  if (::write(in[1], "N\r", 2) != 2) std::abort();
  close(in[1]);
  const pid_t pid = start_on_streams(KORVALE_DYNAMIC_BINARY, in[0], out[1], out[1], [limit_kb] {
    const rlim_t bytes = static_cast<rlim_t>(limit_kb) * 1024;
    const struct rlimit limit { bytes, bytes };
    setrlimit(RLIMIT_AS, &limit);
  });
  close(in[0]);
  close(out[1]);
  LimitedRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  run.exited = WIFEXITED(raw);
  run.status = run.exited ? WEXITSTATUS(raw) : -1;
  run.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  return run;
}

bool game_started(const LimitedRun& run) {
  return run.output.find("SHOULD I PLAY MY BEST STRATEGY? ") != std::string::npos;
}

// Just below the address space the game needs, the program's own start-up
// allocations fail, and the C++ run-time has had no room for its reserve of
// exception objects either. Every limit of that band, page by page, ends in
// the loader's refusal, the start-up failure ("Out of memory", status 0) or
// the game: never by an abort. The band is found first: the least limit at
// which the game starts, by bisection, and the 256 KB below it.
TEST(StartupLimits, AddressSpaceTooSmallNeverAborts) {
#if KORVALE_SANITIZED
  GTEST_SKIP() << "the sanitizers need an address space of their own";
#endif
  long fails = 1024;
  long starts = 1L << 20;
  ASSERT_FALSE(game_started(run_within(fails)));
  ASSERT_TRUE(game_started(run_within(starts)));
  while (starts - fails > 4) {
    const long middle = (fails + starts) / 2;
    (game_started(run_within(middle)) ? starts : fails) = middle;
  }
  int startup_failures = 0;
  int loader_refusals = 0;
  for (long limit = starts - 256; limit <= starts + 16; limit += 4) {
    SCOPED_TRACE(::testing::Message() << "address space " << limit << " KB");
    const LimitedRun run = run_within(limit);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << ": " << run.output;
    if (run.output == "\r\nOut of memory\r\n") {
      EXPECT_EQ(run.status, 0);
      ++startup_failures;
    } else if (game_started(run)) {
      EXPECT_EQ(run.status, 0) << run.output;
    } else {
      // The loader itself found no room, before the program's first step.
      EXPECT_EQ(run.status, 127) << run.output;
      ++loader_refusals;
    }
  }
  EXPECT_GT(startup_failures, 0);
  std::printf(
      "[ figure ] the game starts from %ld KB of address space; below it, %d limits end in the "
      "start-up failure and %d in the loader's refusal, none by an abort\n",
      starts, startup_failures, loader_refusals);
}

// The standard input fails while the output is a terminal: status 255 and
// the one line of the reason on the standard error (here the terminal too),
// on a fresh line below the question, with the screen given back as every
// ending gives it: the whole screen scrolls again, the cursor is shown in
// the terminal's own shape, the settings are the shell's.
TEST(StartupLimits, FailingInputAtATerminalGivesTheScreenBack) {
  struct Case {
    const char* name;
    std::function<void()> input;
    const char* reason;
  };
  const Case cases[] = {
      {"a directory",
       [] {
         const int fd = open("/", O_RDONLY | O_DIRECTORY);
         dup2(fd, STDIN_FILENO);
         close(fd);
       },
       "Is a directory"},
      {"closed", [] { close(STDIN_FILENO); }, "Bad file descriptor"},
      {"write-only",
       [] {
         const int fd = open("/dev/null", O_WRONLY);
         dup2(fd, STDIN_FILENO);
         close(fd);
       },
       "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.in_child = c.input;
    PtySession session(KORVALE_BINARY, 25, 80, options);
    ASSERT_EQ(session.wait_exit(5000), 255) << session.output;
    const std::string line = std::string("korvale: cannot read the standard input: ") + c.reason;
    int row = 0;
    for (int r = 1; r <= session.screen.rows(); ++r) {
      if (session.screen.row(r).find("korvale:") != std::string::npos) row = r;
    }
    ASSERT_GT(row, 1) << session.output;
    EXPECT_EQ(session.screen.row(row), line);
    EXPECT_EQ(session.screen.row(row - 1), "SHOULD I PLAY MY BEST STRATEGY?");
    // The line went out after the screen was given back: the cursor stands
    // at the start of the row below it.
    EXPECT_EQ(session.screen.cursor_row(), row + 1);
    EXPECT_EQ(session.screen.cursor_col(), 1);
    const std::string& out = session.output;
    const std::size_t region_set = out.rfind("\x1b[1;24r");
    ASSERT_NE(region_set, std::string::npos);
    EXPECT_GT(out.rfind("\x1b[r"), region_set);
    const std::size_t shape_set = out.rfind("\x1b[3 q");
    ASSERT_NE(shape_set, std::string::npos);
    EXPECT_GT(out.rfind("\x1b[0 q"), shape_set);
    EXPECT_TRUE(session.screen.cursor_visible);
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
  }
}

}  // namespace
}  // namespace korvale::testing
