// A smoke test inside tmux, a terminal emulator with its own parser of the
// program's control sequences and its own encoding of the keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace korvale::testing {
namespace {

// Runs a command; its standard output.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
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
  bool shows(const std::string& text, int tries = 100) {
    for (int i = 0; i < tries; ++i) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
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
  bool pane_until(Done done, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  keys("q");
  // The program has ended: the shell's sleep runs and the pane keeps the
  // game's last screen.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(run(tmux + "display-message -p -t game '#{pane_current_command}'"), "sleep\n");
  EXPECT_NE(pane().find(" 4  . . . O X . . ."), std::string::npos) << pane();
}

// Reads a whole file; empty when it is not there (yet).
std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream all;
  all << file.rdbuf();
  return all.str();
}

// Ctrl-Z in an interactive shell's job: the job stops with the terminal as
// the shell had it, `fg` brings the game back as it was, answer and cursor
// included, and the game goes on; so in the key wait. At the end the
// terminal's settings are the shell's own.
TEST_F(Tmux, SuspendAndForegroundInAShell) {
  char scratch[] = "/tmp/korvale-tmux-XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  const std::string dir = scratch;
  {
    std::ofstream shell(dir + "/shell.sh");
    shell << "#!/bin/sh\nexec env PS1='shell$ ' bash --norc --noprofile -i\n";
  }
  run("chmod +x " + dir + "/shell.sh");
  run(tmux + "new-session -d -s game -x 80 -y 25 " + dir + "/shell.sh");
  ASSERT_TRUE(shows("shell$", 200)) << pane();
  const auto type_line = [this](const std::string& line) {
    keys("-l '" + line + "'");
    keys("Enter");
  };
  // The settings as `stty -g` prints them, into `name` in the scratch folder.
  const auto settings = [&](const std::string& name) {
    type_line("stty -g > " + dir + "/" + name + ".tmp && mv " + dir + "/" + name + ".tmp " + dir +
              "/" + name);
    EXPECT_TRUE(pane_until([&] { return !file_text(dir + "/" + name).empty(); })) << pane();
    return file_text(dir + "/" + name);
  };
  const std::string before = settings("before");
  ASSERT_FALSE(before.empty());
  type_line("clear; " + std::string(KORVALE_BINARY));
  ASSERT_TRUE(shows("SHOULD I PLAY MY BEST STRATEGY?", 200)) << pane();
  ASSERT_NO_FATAL_FAILURE(to_first_move());
  keys("'3 D'");
  ASSERT_TRUE(shows("YOUR MOVE -- (ROW COL) ? 3 D")) << pane();

  keys("C-z");
  ASSERT_TRUE(shows("Stopped", 200)) << pane();
  EXPECT_EQ(settings("stopped"), before);

  type_line("fg");
  ASSERT_TRUE(pane_until([&] {
    return pane_row(1) == "                   *** KORVALE ***" &&
           pane_row(17) == "YOUR MOVE -- (ROW COL) ? 3 D" && cursor() == "28,16\n";
  })) << pane()
      << cursor();
  EXPECT_EQ(pane_row(11), " 4  . . . O X . . .");
  EXPECT_EQ(pane_row(18), "");
  keys("Enter");
  ASSERT_TRUE(shows("I WILL MOVE TO", 200)) << pane();
  ASSERT_TRUE(shows("YOUR MOVE -- (ROW COL) ?")) << pane();

  keys("C-c");
  ASSERT_TRUE(shows("*Break*\nHit any key to return to system")) << pane();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  keys("C-z");
  ASSERT_TRUE(shows("Stopped", 200)) << pane();
  type_line("clear; fg");
  ASSERT_TRUE(pane_until([&] {
    return pane().find("*Break*\nHit any key to return to system") != std::string::npos &&
           pane().find("shell$") == std::string::npos;
  })) << pane();
  keys("q");
  ASSERT_TRUE(shows("shell$", 200)) << pane();
  EXPECT_EQ(settings("after"), before);
  run("rm -rf " + dir);
}

}  // namespace
}  // namespace korvale::testing
