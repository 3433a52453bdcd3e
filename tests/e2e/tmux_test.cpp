// A smoke test inside tmux, a terminal emulator with its own parser of the
// program's control sequences and its own encoding of the keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
  bool shows(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void keys(const std::string& args) { run(tmux + "send-keys -t game " + args); }

  std::string tmux;
};

TEST_F(Tmux, TypedAnswersAndEditingKeys) {
  run(tmux + "new-session -d -s game -x 80 -y 25 '" + KORVALE_BINARY + "; sleep 5'");
  ASSERT_TRUE(shows("SHOULD I PLAY MY BEST STRATEGY?")) << pane();
  keys("Y Enter");
  ASSERT_TRUE(shows("X OR O ?")) << pane();
  keys("X Enter");
  ASSERT_TRUE(shows("GO FIRST?")) << pane();
  keys("Y Enter");
  ASSERT_TRUE(shows("YOUR MOVE -- (ROW COL) ?")) << pane();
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

}  // namespace
}  // namespace korvale::testing
