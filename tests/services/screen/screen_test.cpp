#include "services/screen/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace korvale {
namespace {

std::string row_text(const Screen& screen, int row) {
  const auto& cells = screen.cells[static_cast<std::size_t>(row - 1)];
  return std::string(cells.begin(), cells.end());
}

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
  EXPECT_TRUE(screen_put(screen, 'B'));
  EXPECT_EQ(row_text(screen, 23), std::string(screen_width, 'A'));
  EXPECT_EQ(row_text(screen, 24), padded("B"));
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
