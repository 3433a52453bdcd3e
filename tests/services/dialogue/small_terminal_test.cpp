// A terminal too small for the 80x24 the screen needs: the notice instead
// of the game, nothing of the model written meanwhile, the model drawn
// again once the terminal is large enough, and an end of the run that
// leaves such a terminal in order. The console writes to a fake terminal
// of a settable size whose bytes go into libvterm.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/dialogue/answer_line.h"
#include "services/dialogue/console.h"
#include "services/dialogue/console_writer.h"
#include "services/dialogue/shut_down.h"
#include "services/ending/run_ending.h"
#include "services/screen/screen_mirror.h"
#include "support/fake_terminal.h"
#include "support/vterm_screen.h"

namespace korvale {
namespace {

using testing::FakeTerminal;
using testing::VtermScreen;

// The rows of the notice for `size`, as texts.
std::vector<std::string> notice_rows(TerminalSize size) {
  const SizeNotice notice = size_notice(size);
  std::vector<std::string> rows;
  for (int i = 0; i < notice.row_count; ++i) rows.emplace_back(notice.row(i));
  return rows;
}

std::string notice_text(int rows, int cols) {
  return "KORVALE needs a terminal of at least 80x24; this one is " + std::to_string(cols) + "x" +
         std::to_string(rows) + ".";
}

TEST(TerminalSize, WhichSizesHoldTheScreen) {
  struct Case {
    TerminalSize size;
    bool fits;
  };
  const Case cases[] =
      {
          {{25, 80}, true},  {{24, 80}, true},   {{60, 200}, true},
          {{23, 80}, false}, {{24, 79}, false},  {{20, 60}, false},
          {{1, 1}, false},   {{100, 40}, false}, {{0, 0}, true},  // not known: drawn as before
      };
  for (const Case& c : cases) {
    EXPECT_EQ(screen_fits(c.size), c.fits) << c.size.cols << "x" << c.size.rows;
  }
}

// The notice fits the terminal: no row wider than it, no more rows than it
// has; words are kept whole where they fit, and the rows read as the text.
TEST(TerminalSize, NoticeFitsTheTerminal) {
  struct Case {
    TerminalSize size;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {{20, 79}, {notice_text(20, 79)}},
      {{23, 80}, {notice_text(23, 80)}},
      {{65535, 79}, {notice_text(65535, 79)}},
      {{20, 60}, {"KORVALE needs a terminal of at least 80x24; this one is", "60x20."}},
      {{10, 20}, {"KORVALE needs a", "terminal of at least", "80x24; this one is", "20x10."}},
      {{3, 7}, {"KORVALE", "needs a", "termina"}},
      {{2, 4}, {"KORV", "ALE"}},
      {{1, 1}, {"K"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.cols) + "x" + std::to_string(c.size.rows));
    EXPECT_EQ(notice_rows(c.size), c.rows);
  }
}

class SmallTerminal : public ::testing::Test {
 protected:
  // A console at a terminal of rows x cols, both streams terminals, the
  // emulator of that size.
  void start(int rows, int cols) {
    terminal.terminal_size = {rows, cols};
    screen = std::make_unique<VtermScreen>(rows, cols);
    terminal.stdin_is_terminal = console.input_is_terminal = true;
    terminal.stdout_is_terminal = console.output_is_terminal = true;
    mirror_start(console.mirror, terminal, console.screen);
  }
  std::string sync() {
    const std::string all = terminal.written();
    std::string fresh = all.substr(fed);
    fed = all.size();
    screen->feed(fresh);
    return fresh;
  }
  // Rows of the emulator, blank ones left out, joined by blanks.
  std::string shown_text() const {
    std::string all;
    for (int r = 1; r <= screen->rows(); ++r) {
      const std::string row = screen->row(r);
      if (row.empty()) continue;
      if (!all.empty()) all += ' ';
      all += row;
    }
    return all;
  }

  FakeTerminal terminal;
  Console console{terminal};
  std::unique_ptr<VtermScreen> screen;
  std::size_t fed = 0;
};

// Some of everything the game writes: a cleared screen, rows that scroll the
// text window, a number, a tab, and a question whose answer is being typed.
void write_game_text(Console& console) {
  clear_screen(console);
  tab_to(console, 20);
  print_text(console, "*** TITLE ***", LineEnd::end);
  for (int i = 1; i <= 30; ++i) {
    print_text(console, "LINE", LineEnd::stay);
    print_number(console, static_cast<float>(i));
    print_text(console, "END", LineEnd::end);
  }
  print_text(console, "SHOULD I PLAY MY BEST STRATEGY", LineEnd::stay);
  write_plain(console, "? ");
}

TEST_F(SmallTerminal, NothingOfTheModelGoesOutUntilTheTerminalIsLargeEnough) {
  start(20, 60);
  sync();
  EXPECT_EQ(shown_text(), notice_text(20, 60));
  EXPECT_FALSE(screen->cursor_visible);
  const std::size_t after_notice = terminal.written().size();

  // The game writes on, and an answer is typed from a stream of bytes.
  terminal.stdin_is_terminal = console.input_is_terminal = false;
  write_game_text(console);
  terminal.input = "AB\x1d\x12Z\r";
  EXPECT_EQ(read_answer_line(console), "AZB");
  write_line_end(console);
  write_plain(console, "? ");
  EXPECT_EQ(terminal.written().size(), after_notice) << terminal.written().substr(after_notice);
  EXPECT_EQ(terminal.repaint_waits, 0);  // a stream of answers does not wait

  // The same on a terminal large enough from the start.
  FakeTerminal large_terminal;
  large_terminal.stdout_is_terminal = true;
  Console large{large_terminal};
  mirror_start(large.mirror, large_terminal, large.screen);
  write_game_text(large);
  large_terminal.input = terminal.input;
  read_answer_line(large);
  write_line_end(large);
  write_plain(large, "? ");
  for (Console* c : {&large, &console}) {
    screen_show_cursor(c->screen, CursorShape::insert);
  }
  show_screen(large);
  VtermScreen expected(25, 80);
  expected.feed(large_terminal.written());

  // Grown: the model as it stands, the cursor and its shape included.
  terminal.terminal_size = {25, 80};
  terminal.repaint_requested = true;
  screen->resize(25, 80);
  follow_terminal(console, false);
  sync();
  EXPECT_EQ(screen->dump(), expected.dump());
  EXPECT_EQ(screen->cursor_shape, expected.cursor_shape);
  EXPECT_TRUE(screen->cursor_visible);
  EXPECT_FALSE(console.mirror.stale);
}

// At a terminal a key is taken only while the screen can be seen: while the
// terminal is too small the line reader waits for a resize, reading nothing.
TEST_F(SmallTerminal, KeysWaitWhileTheTerminalIsTooSmall) {
  start(25, 80);
  write_plain(console, "QUESTION? ");
  terminal.input = "12\x1b[D3\r";
  // Too small once the first key is read, larger but still too small after
  // the next, large enough again after that.
  terminal.schedule_resize(1, {25, 70});
  terminal.schedule_resize(1, {12, 40});
  terminal.schedule_resize(1, {24, 80});
  EXPECT_EQ(read_answer_line(console), "13");
  sync();
  ASSERT_EQ(terminal.written_at_resize.size(), 3u);
  // While it was too small, the reader waited for the terminal instead of
  // reading, and the terminal showed each size's notice.
  EXPECT_EQ(terminal.repaint_waits, 2);
  const std::string all = terminal.written();
  const std::string small_time = all.substr(terminal.written_at_resize[0]);
  for (const TerminalSize size : {TerminalSize{25, 70}, TerminalSize{12, 40}}) {
    const std::string first_row = notice_rows(size)[0];
    EXPECT_NE(small_time.find(first_row), std::string::npos) << first_row;
  }
  VtermScreen shown(24, 80);
  shown.feed(all);
  EXPECT_EQ(shown.row(1), "QUESTION? 13");
}

// The end of the run while the notice shows: the whole screen scrolls again,
// the cursor shows on the row under the notice, nothing of the game is
// drawn over it.
TEST_F(SmallTerminal, EndOfTheRunLeavesTheNoticeAndAUsableTerminal) {
  start(20, 60);
  terminal.stdin_is_terminal = console.input_is_terminal = false;
  write_game_text(console);
  print_text(console, "THANKS FOR PLAYING", LineEnd::end);
  EXPECT_EQ(shut_down(console, RunEnding{}), 0);
  sync();
  EXPECT_EQ(shown_text(), notice_text(20, 60));
  EXPECT_TRUE(screen->cursor_visible);
  EXPECT_EQ(screen->cursor_row(), 3);
  EXPECT_EQ(screen->cursor_col(), 1);
  EXPECT_EQ(terminal.give_backs, 1);
  // The shell's line ends scroll the whole screen.
  screen->feed("\x1b[20;1HPROMPT\r\n");
  EXPECT_EQ(screen->row(19), "PROMPT");
}

// The key wait shows its message, and starts its pause, only once the
// terminal is large enough; then it ends at a key as usual.
TEST_F(SmallTerminal, KeyWaitWaitsForTheScreen) {
  start(20, 60);
  write_game_text(console);
  write_plain(console, "3 D");
  terminal.schedule_resize(0, {25, 100});
  const int status = shut_down(console, RunEnding{EndingKind::break_program, 0, {}});
  EXPECT_EQ(status, 0);
  ASSERT_EQ(terminal.written_at_resize.size(), 1u);
  const std::string all = terminal.written();
  EXPECT_EQ(all.substr(0, terminal.written_at_resize[0]).find("Hit any key"), std::string::npos);
  VtermScreen shown(25, 100);
  shown.feed(all);
  // The key taken, its line end scrolled the window once more.
  EXPECT_EQ(shown.row(22), "SHOULD I PLAY MY BEST STRATEGY? 3 D*Break*");
  EXPECT_EQ(shown.row(23), "Hit any key to return to system");
  EXPECT_TRUE(shown.cursor_visible);
}

}  // namespace
}  // namespace korvale
