/*
 * Checks the screen model by itself, with no terminal or emulator: the tests move its output
 * position with puts, line ends and a clear, then read the position and the cells back. Rows and
 * columns count from 1, and column 81 stands for a row just filled. The main rules are that a full
 * row wraps late and that scrolling leaves row 25 alone.
 */
#include "services/screen/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace korvale {
namespace {

// Gives the raw codes of a 1-based row at full width, trailing blanks included, so short expected
// texts go through padded() first.
std::string row_text(const Screen& screen, int row) {
  const auto& cells = screen.cells[static_cast<std::size_t>(row - 1)];
  return std::string(cells.begin(), cells.end());
}

// The text must not be longer than a row: the subtraction is unsigned and would wrap to a huge
// count.
std::string padded(const std::string& text) {
  return text + std::string(screen_width - text.size(), ' ');
}

void put_text(Screen& screen, const std::string& text) {
  for (const char c : text) screen_put(screen, static_cast<unsigned char>(c));
}

TEST(Screen, FullRowStateDefersTheLineEnd) {
  Screen screen;
  put_text(screen, std::string(screen_width, 'A'));
  EXPECT_EQ(screen.row, 1);
  EXPECT_TRUE(at_phantom(screen));
  // A line end in the full-row state moves down exactly one row.
  screen_line_end(screen);
  EXPECT_EQ(screen.row, 2);
  EXPECT_EQ(screen.col, 1);
  put_text(screen, "B");
  EXPECT_EQ(row_text(screen, 2), padded("B"));
}

TEST(Screen, CharacterInFullRowStateWrapsFirst) {
  Screen screen;
  put_text(screen, std::string(screen_width, 'A') + "B");
  EXPECT_EQ(screen.row, 2);
  EXPECT_EQ(screen.col, 2);
  EXPECT_EQ(row_text(screen, 2), padded("B"));
}

TEST(Screen, LineEndOnLastWindowRowScrollsRowsOneTo24Only) {
  Screen screen;
  screen.cells[screen_height - 1].fill('Z');  // row 25, which ordinary output never touches
  for (int r = 1; r <= text_window_rows; ++r) {
    put_text(screen, "ROW" + std::to_string(r));
    if (r < text_window_rows) screen_line_end(screen);
  }
  EXPECT_EQ(screen.row, text_window_rows);
  EXPECT_TRUE(screen_line_end(screen));
  EXPECT_EQ(screen.row, text_window_rows);
  EXPECT_EQ(screen.col, 1);
  EXPECT_EQ(screen.scrolled_rows, 1);
  EXPECT_EQ(row_text(screen, 1), padded("ROW2"));
  EXPECT_EQ(row_text(screen, 23), padded("ROW24"));
  EXPECT_EQ(row_text(screen, 24), padded(""));
  EXPECT_EQ(row_text(screen, 25), std::string(screen_width, 'Z'));
}

TEST(Screen, WrapOnLastWindowRowScrolls) {
  Screen screen;
  screen.row = text_window_rows;
  put_text(screen, std::string(screen_width, 'A'));
  // The 80 A's fill row 24 without scrolling; the B wraps, pushes them up to row 23 and is the put
  // that reports the scroll.
  EXPECT_TRUE(screen_put(screen, 'B'));
  EXPECT_EQ(row_text(screen, 23), std::string(screen_width, 'A'));
  EXPECT_EQ(row_text(screen, 24), padded("B"));
}

// A run puts what its characters put one at a time: across the row's end,
// from the full-row state, and scrolling on the window's last row.
TEST(Screen, RunPutsWhatItsCharactersPutOneAtATime) {
  struct Case {
    int row;
    int col;
    std::size_t length;
  };
  // For example, 170 characters from row 24, column 78 put 3 on that row, then 80, 80 and 7 more:
  // three scrolls, ending at column 8.
  const Case cases[] = {{1, 1, 0},  {1, 1, 80}, {1, 79, 4},    {1, 81, 1},
                        {3, 5, 75}, {3, 5, 76}, {24, 78, 170}, {24, 81, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.col << " " << c.length);
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
    Screen by_run;
    Screen by_character;
    for (Screen* screen : {&by_run, &by_character}) {
      screen->row = c.row;
      screen->col = c.col;
    }
    const bool run_scrolled = screen_put_run(by_run, text);
    bool scrolled = false;
    // The put stands before the || so that it still runs once a scroll has been seen; the other
    // order would skip the remaining characters.
    for (const char code : text)
      scrolled = screen_put(by_character, static_cast<unsigned char>(code)) || scrolled;
    EXPECT_EQ(run_scrolled, scrolled);
    EXPECT_EQ(by_run.row, by_character.row);
    EXPECT_EQ(by_run.col, by_character.col);
    EXPECT_EQ(by_run.scrolled_rows, by_character.scrolled_rows);
    for (int r = 1; r <= screen_height; ++r)
      EXPECT_EQ(row_text(by_run, r), row_text(by_character, r)) << "row " << r;
  }
}

TEST(Screen, ClearBlanksAllRowsAndHomes) {
  Screen screen;
  screen.cells[screen_height - 1].fill('Z');
  put_text(screen, "HELLO");
  screen_clear(screen);
  for (int r = 1; r <= screen_height; ++r) EXPECT_EQ(row_text(screen, r), padded("")) << r;
  EXPECT_EQ(screen.row, 1);
  EXPECT_EQ(screen.col, 1);
}

}  // namespace
}  // namespace korvale
