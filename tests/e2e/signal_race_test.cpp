// Two signals close together, the second one arriving while the handler of
// the first may still be at work on the terminal: whatever the order and the
// delay, the process ends with the terminal as it was found, its settings
// and the flags of the open file it shares with the shell (O_NONBLOCK
// among them).
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "support/pty_session.h"

namespace korvale::testing {
namespace {

struct Race {
  const char* name;
  int first;
  int second;
  bool either_ends;  // both end the process: the one taken first does
};

// Spins for `micros` microseconds: a sleep would round the delay up to the
// scheduler's tick.
void spin_for(long micros) {
  struct timespec start {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long passed =
        (now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000;
    if (passed >= micros) return;
  }
}

// The delays of the second signal after the first handler has put the
// settings back, in microseconds: the rest of that handler's work (the
// screen reset written, the process ended) takes some microseconds.
constexpr long first_delay_us = 0;
constexpr long last_delay_us = 40;
constexpr long delay_step_us = 1;
constexpr int trials_per_delay = 3;

constexpr Race races[] = {
    {"TERM then CONT", SIGTERM, SIGCONT, false},
    {"TERM then TSTP", SIGTERM, SIGTSTP, false},
    {"TERM then HUP", SIGTERM, SIGHUP, true},
    {"TSTP then TERM", SIGTSTP, SIGTERM, false},
};

// One trial of `race`, the second signal `delay` microseconds after the
// first handler has put the settings back: whether the terminal came back.
bool terminal_comes_back(const Race& race, long delay) {
  PtySession session(KORVALE_BINARY, 25, 80);
  EXPECT_TRUE(session.wait_until([](const VtermScreen& s) {
    return s.cursor_visible && s.row(3).find("STRATEGY?") != std::string::npos;
  })) << session.screen.dump();
  const int flags = session.descriptor_flags();
  kill(session.pid(), race.first);
  // The delay counts from the moment the first handler has put the settings
  // back, whenever the process gets to run it.
  const std::int64_t deadline = now_ms() + 5000;
  while (!same_settings(session.settings(), session.initial_settings) && now_ms() < deadline) {
  }
  spin_for(delay);
  kill(session.pid(), race.second);
  int status = session.wait_exit_or_stop_unread(5000);
  // A stop the second signal waits behind: continued, as a shell would.
  for (int continues = 0; status > 256 && continues < 3; ++continues) {
    kill(session.pid(), SIGCONT);
    status = session.wait_exit_or_stop_unread(5000);
  }
  if (race.either_ends && status == 128 + race.second) status = 128 + race.first;
  EXPECT_EQ(status, race.first == SIGTSTP ? 128 + race.second : 128 + race.first)
      << race.name << ", second signal after " << delay << " us";
  const bool settings_back = same_settings(session.settings(), session.initial_settings);
  const bool flags_back = session.descriptor_flags() == flags;
  EXPECT_TRUE(settings_back) << race.name << ": settings left changed, second signal after "
                             << delay << " us";
  EXPECT_TRUE(flags_back) << race.name << ": descriptor flags " << std::hex
                          << session.descriptor_flags() << " instead of " << flags << std::dec
                          << ", second signal after " << delay << " us";
  return settings_back && flags_back;
}

TEST(SignalRace, TerminalComesBackWhateverTheDelay) {
  for (const Race& race : races) {
    int trials = 0;
    int damaged = 0;
    for (long delay = first_delay_us; delay <= last_delay_us; delay += delay_step_us) {
      for (int trial = 0; trial < trials_per_delay; ++trial) {
        ++trials;
        if (!terminal_comes_back(race, delay)) ++damaged;
      }
    }
    std::printf("[ figure ] %s: %d of %d trials left the terminal changed\n", race.name, damaged,
                trials);
  }
}

}  // namespace
}  // namespace korvale::testing
