// A smoke test inside tmux, a terminal emulator with its own parser of the
// program's control sequences and its own encoding of the keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/pty_session.h"

namespace korvale::testing {
namespace {

// Runs a command under /bin/sh with SIGPIPE in its default action (the test
// binary ignores it); its standard output.
std::string run(const std::string& command) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    signal(SIGPIPE, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return result;
}

// Reads a whole file; empty when it is not there (yet).
std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream all;
  all << file.rdbuf();
  return all.str();
}

// The child of `parent` named `name`, -1 when it has none.
pid_t child_named(pid_t parent, const std::string& name) {
  std::istringstream children(file_text("/proc/" + std::to_string(parent) + "/task/" +
                                        std::to_string(parent) + "/children"));
  for (pid_t child = -1; children >> child;) {
    if (file_text("/proc/" + std::to_string(child) + "/comm") == name + "\n") return child;
  }
  return -1;
}

// Both counts of context switches of /proc/<pid>/status: they change only
// while the process runs.
std::string context_switches(pid_t pid) {
  std::istringstream status(file_text("/proc/" + std::to_string(pid) + "/status"));
  std::string counts;
  for (std::string line; std::getline(status, line);) {
    if (line.find("ctxt_switches:") != std::string::npos) counts += line + "\n";
  }
  return counts;
}

// Until `done` holds, looking again every 20 ms; false after timeout_ms.
template <typename Done>
bool within(int timeout_ms, Done done) {
  const std::int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    if (done()) return true;
    if (now_ms() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class Tmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    tmux = "tmux -L korvale-test-" + std::to_string(getpid()) + " -f /dev/null ";
  }
  void TearDown() override {
    if (!tmux.empty()) run(tmux + "kill-server 2>/dev/null");
  }
  std::string pane() { return run(tmux + "capture-pane -p -t game"); }
  // Waits until the pane shows `text`.
  bool shows(const std::string& text, int timeout_ms = 10000) {
    return within(timeout_ms, [&] { return pane().find(text) != std::string::npos; });
  }
  // The pane's row r (from 1), trailing blanks removed.
  std::string pane_row(int r) {
    std::istringstream rows(pane());
    std::string line;
    for (int i = 1; i <= r && std::getline(rows, line); ++i) {
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  // Waits until `done` holds for the pane.
  template <typename Done>
  bool pane_until(Done done, int timeout_ms = 10000) {
    return within(timeout_ms, done);
  }
  // Types `key` until `done` holds: the key wait takes only a key typed
  // after its pause, and drops the ones typed before.
  template <typename Done>
  bool press_until(const std::string& key, Done done, int timeout_ms = 10000) {
    const std::int64_t deadline = now_ms() + timeout_ms;
    while (now_ms() < deadline) {
      keys(key);
      if (within(250, done)) return true;
    }
    return false;
  }
  std::string cursor() {
    return run(tmux + "display-message -p -t game '#{cursor_x},#{cursor_y}'");
  }
  void keys(const std::string& args) { run(tmux + "send-keys -t game " + args); }
  // From the first question's prompt: best strategy, X, the human first, up
  // to the move question.
  void to_first_move() {
    keys("Y Enter");
    ASSERT_TRUE(shows("X OR O ?")) << pane();
    keys("X Enter");
    ASSERT_TRUE(shows("GO FIRST?")) << pane();
    keys("Y Enter");
    ASSERT_TRUE(shows("YOUR MOVE -- (ROW COL) ?")) << pane();
  }

  std::string tmux;
};

TEST_F(Tmux, TypedAnswersAndEditingKeys) {
  run(tmux + "new-session -d -s game -x 80 -y 25 '" + KORVALE_BINARY + "; sleep 5'");
  ASSERT_TRUE(shows("SHOULD I PLAY MY BEST STRATEGY?")) << pane();
  ASSERT_NO_FATAL_FAILURE(to_first_move());
  // tmux's own sequences for Home, Insert, Left, BSpace and DC.
  keys("'4 CZ' Home Insert X Left Right BSpace Right Right Right DC");
  ASSERT_TRUE(shows("YOUR MOVE -- (ROW COL) ? 4 C\n")) << pane();
  keys("C-c");
  ASSERT_TRUE(shows("4 C*Break*\nHit any key to return to system")) << pane();
  // The program ends: the shell's sleep runs and the pane keeps the game's
  // last screen.
  EXPECT_TRUE(press_until("q", [this] {
    return run(tmux + "display-message -p -t game '#{pane_current_command}'") == "sleep\n";
  }));
  EXPECT_NE(pane().find(" 4  . . . O X . . ."), std::string::npos) << pane();
}

// An interactive bash in a tmux pane of rows x cols, its prompt "shell$ ",
// everything the pane is sent logged in the scratch folder.
class ShellInTmux : public Tmux {
 protected:
  void start_shell(int rows, int cols) {
    char scratch[] = "/tmp/korvale-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    dir = scratch;
    {
      std::ofstream shell(dir + "/shell.sh");
      shell << "#!/bin/sh\nexec env PS1='shell$ ' bash --norc --noprofile -i\n";
    }
    run("chmod +x " + dir + "/shell.sh");
    run(tmux + "new-session -d -s game -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
        " " + dir + "/shell.sh");
    run(tmux + "pipe-pane -o -t game 'cat >> " + dir + "/pane.log'");
    ASSERT_TRUE(shows("shell$")) << pane();
  }
  void TearDown() override {
    Tmux::TearDown();
    if (!dir.empty()) run("rm -rf " + dir);
  }
  // A fresh command line (whatever was typed before is erased), then `line`.
  void type_line(const std::string& line) {
    keys("C-u");
    keys("-l '" + line + "'");
    keys("Enter");
  }
  // The settings as `stty -g` prints them, into `name` in the scratch folder.
  std::string settings(const std::string& name) {
    type_line("stty -g > " + dir + "/" + name + ".tmp && mv " + dir + "/" + name + ".tmp " + dir +
              "/" + name);
    EXPECT_TRUE(pane_until([&] { return !file_text(dir + "/" + name).empty(); })) << pane();
    return file_text(dir + "/" + name);
  }
  // The game started from the shell, up to the move question with "3 D"
  // typed; its process.
  pid_t start_game_with_3_d() {
    type_line("clear; " + std::string(KORVALE_BINARY));
    EXPECT_TRUE(shows("SHOULD I PLAY MY BEST STRATEGY?")) << pane();
    to_first_move();
    keys("'3 D'");
    EXPECT_TRUE(shows("YOUR MOVE -- (ROW COL) ? 3 D")) << pane();
    const pid_t shell = std::stoi(run(tmux + "display-message -p -t game '#{pane_pid}'"));
    pid_t game = -1;
    EXPECT_TRUE(within(5000, [&] { return (game = child_named(shell, "korvale")) > 0; }));
    return game;
  }
  // The game's screen with "3 D" typed, exactly as it was, the cursor after
  // the answer.
  bool shows_game_with_3_d() {
    return pane_until([&] {
      return pane_row(1) == "                   *** KORVALE ***" &&
             pane_row(11) == " 4  . . . O X . . ." &&
             pane_row(17) == "YOUR MOVE -- (ROW COL) ? 3 D" && pane_row(18).empty() &&
             cursor() == "28,16\n";
    });
  }
  // From the answer: Enter plays the move, the computer replies.
  void enter_plays() {
    keys("Enter");
    ASSERT_TRUE(shows("I WILL MOVE TO")) << pane();
    ASSERT_TRUE(shows("YOUR MOVE -- (ROW COL) ?")) << pane();
  }
  // Ctrl-C, then a key after the key wait's pause: back at the shell.
  void break_to_shell() {
    keys("C-c");
    ASSERT_TRUE(shows("*Break*\nHit any key to return to system")) << pane();
    ASSERT_TRUE(press_until("q", [&] { return pane().find("shell$") != std::string::npos; }))
        << pane();
  }

  std::string dir;
};

// Ctrl-Z in an interactive shell's job: the job stops with the terminal as
// the shell had it, `fg` brings the game back as it was, answer and cursor
// included, and the game goes on; so in the key wait. At the end the
// terminal's settings are the shell's own.
TEST_F(ShellInTmux, SuspendAndForeground) {
  ASSERT_NO_FATAL_FAILURE(start_shell(25, 80));
  const std::string before = settings("before");
  ASSERT_FALSE(before.empty());
  start_game_with_3_d();

  keys("C-z");
  ASSERT_TRUE(shows("Stopped")) << pane();
  EXPECT_EQ(settings("stopped"), before);

  type_line("fg");
  ASSERT_TRUE(shows_game_with_3_d()) << pane() << cursor();
  ASSERT_NO_FATAL_FAILURE(enter_plays());

  keys("C-c");
  ASSERT_TRUE(shows("*Break*\nHit any key to return to system")) << pane();
  // A suspend key typed during the key wait's pause is dropped with the
  // other keys typed then.
  ASSERT_TRUE(press_until("C-z", [&] { return pane().find("Stopped") != std::string::npos; }))
      << pane();
  type_line("clear; fg");
  ASSERT_TRUE(pane_until([&] {
    return pane().find("*Break*\nHit any key to return to system") != std::string::npos &&
           pane().find("shell$") == std::string::npos;
  })) << pane();
  keys("q");
  ASSERT_TRUE(shows("shell$")) << pane();
  EXPECT_EQ(settings("after"), before);
}

// Continued in the background, by `bg` or by a continue signal while the
// shell has the terminal, the game draws nothing and changes nothing: it
// stops again when it would draw, the shell's `seq 40` scrolls the whole
// screen, the cursor is the shell's and so are the settings. Brought back
// by `fg`, the game is drawn again exactly and plays on.
TEST_F(ShellInTmux, ContinuedInTheBackground) {
  const char* const continues[] = {"bg", "kill -CONT %1"};
  for (const char* continue_command : continues) {
    SCOPED_TRACE(continue_command);
    ASSERT_NO_FATAL_FAILURE(start_shell(30, 100));
    const std::string before = settings("before");
    ASSERT_FALSE(before.empty());
    const pid_t game = start_game_with_3_d();
    ASSERT_GT(game, 0);

    keys("C-z");
    ASSERT_TRUE(shows("Stopped")) << pane();
    ASSERT_TRUE(within(5000, [&] { return process_state(game) == "T"; }));
    const std::string switches_stopped = context_switches(game);
    type_line(continue_command);
    // Running again in the background (it has run since: its count of
    // context switches moved), until it stops or waits.
    ASSERT_TRUE(within(10000, [&] {
      const std::string state = process_state(game);
      return (state == "T" || state == "S") && context_switches(game) != switches_stopped;
    })) << process_state(game);
    const std::size_t logged = file_text(dir + "/pane.log").size();

    type_line("seq 40");
    // The whole screen scrolls: the numbers run on below row 24, down to the
    // shell's prompt on the last row (after the report of the stopped job).
    ASSERT_TRUE(pane_until([&] {
      if (pane_row(30) != "shell$") return false;
      for (int r = 25; r < 30; ++r) {
        if (pane_row(r) == "40") return pane_row(r - 1) == "39";
      }
      return false;
    })) << pane();
    EXPECT_EQ(settings("background"), before);
    EXPECT_EQ(run(tmux + "display-message -p -t game '#{cursor_flag}'"), "1\n");
    // Nothing of the game's since it was continued: no scrolling region, no
    // cursor shape, no hidden cursor.
    const std::string since = file_text(dir + "/pane.log").substr(logged);
    for (const char* sequence : {"\x1b[1;24r", "\x1b[1 q", "\x1b[3 q", "\x1b[?25l"}) {
      EXPECT_EQ(since.find(sequence), std::string::npos) << sequence;
    }

    // It stopped when it would draw, as a job that reads its terminal from
    // the background is stopped.
    EXPECT_EQ(process_state(game), "T");

    type_line("fg");
    ASSERT_TRUE(shows_game_with_3_d()) << pane() << cursor();
    ASSERT_NO_FATAL_FAILURE(enter_plays());
    ASSERT_NO_FATAL_FAILURE(break_to_shell());
    EXPECT_EQ(settings("after"), before);
    TearDown();
  }
}

// Ended by a signal at the terminal, the game leaves the cursor at the start
// of a fresh line below its text: the shell's report of the signal stands on
// a line of its own.
TEST_F(ShellInTmux, SignalEndingLeavesAFreshLine) {
  ASSERT_NO_FATAL_FAILURE(start_shell(25, 80));
  const std::string before = settings("before");
  const pid_t game = start_game_with_3_d();
  ASSERT_GT(game, 0);
  kill(game, SIGTERM);
  ASSERT_TRUE(pane_until([&] { return pane_row(19).find("shell$") == 0; })) << pane();
  EXPECT_EQ(pane_row(17), "YOUR MOVE -- (ROW COL) ? 3 D");
  EXPECT_EQ(pane_row(18), "Terminated");
  EXPECT_EQ(settings("after"), before);
}

}  // namespace
}  // namespace korvale::testing
