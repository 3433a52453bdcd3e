// The key wait at a real terminal: a key typed during its pause is dropped,
// whether it waits in the terminal's input or the program has read it, and
// only a key typed after the pause ends the run.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

// The system call a process waits in, as /proc shows it: its number and its
// first two arguments; number -1 when it waits in none.
struct Waiting {
  bool shown = false;  // whether /proc shows it at all
  long number = -1;
  unsigned long first = 0;
  unsigned long second = 0;
};

Waiting waiting_in(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  std::string first;
  std::string second;
  Waiting w;
  if (!(file >> number)) return w;
  w.shown = true;
  if (number == "running" || !(file >> first >> second)) return w;
  w.number = std::stol(number);
  w.first = std::stoul(first, nullptr, 16);
  w.second = std::stoul(second, nullptr, 16);
  return w;
}

bool is_poll(long number) {
#if defined(SYS_poll)
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

// The pause: a poll of no descriptor. The wait for the key: a poll of the
// terminal.
bool in_pause(const Waiting& w) {
  return is_poll(w.number) && w.first == 0 && w.second == 0;
}
bool in_key_wait(const Waiting& w) {
  return is_poll(w.number) && w.first != 0 && w.second != 0;
}

// Whether the program is still in the pause once a key has been typed: /proc
// is read until it shows the program waiting in the pause or past it (in the
// wait for the key, or ended); a moment between two system calls tells
// nothing.
bool still_in_the_pause(pid_t pid) {
  const std::int64_t deadline = now_ms() + 2000;
  for (;;) {
    const Waiting w = waiting_in(pid);
    if (!w.shown || in_key_wait(w)) return false;
    if (in_pause(w)) return true;
    if (now_ms() >= deadline) return false;
  }
}

class KeyWaitAtATerminal : public ::testing::Test, public GamePlayer {
 protected:
  KeyWaitAtATerminal() : GamePlayer(KORVALE_BINARY, 5000) {}
};

// A key typed as soon as "Hit any key" shows comes during the pause; so does
// one typed right after a resize there, which does not cut the pause short.
// Should the test itself be held up past the pause (a loaded machine), it
// cannot tell, and plays the run again.
TEST_F(KeyWaitAtATerminal, KeyTypedDuringThePauseIsDropped) {
  for (const bool resized : {false, true}) {
    SCOPED_TRACE(resized ? "a resize, then the key" : "the key");
    bool typed_during_the_pause = false;
    for (int attempt = 0; attempt < 3 && !typed_during_the_pause; ++attempt) {
      start();
      if (!waiting_in(session->pid()).shown) {
        GTEST_SKIP() << "/proc does not show the system call a child waits in";
      }
      to_first_move();
      session->send("\x03");
      ASSERT_TRUE(session->wait_for_text("Hit any key to return to system")) << screen().dump();
      if (resized) session->resize(30, 100);
      session->send("q");
      const pid_t pid = session->pid();
      if (!still_in_the_pause(pid)) continue;
      typed_during_the_pause = true;
      // The pause over, the program waits for a key with the typed one gone.
      ASSERT_TRUE(session->wait_until([pid](const VtermScreen& s) {
        return in_key_wait(waiting_in(pid)) && s.row(18) == "Hit any key to return to system";
      })) << screen().dump();
      EXPECT_EQ(session->wait_exit_or_stop_unread(0), -1) << "the run went on";
      EXPECT_EQ(session->unread_input(), 0);
      EXPECT_EQ(screen().cursor_row(), 18);
      session->send("x");
      EXPECT_EQ(session->wait_exit(), 0);
      EXPECT_EQ(screen().cursor_row(), 19);
    }
    EXPECT_TRUE(typed_during_the_pause) << "the program was never seen in the pause";
  }
}

}  // namespace
}  // namespace korvale::testing
