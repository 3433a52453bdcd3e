// An answer longer than the rest of its row, edited at a real terminal: the
// cursor stands on the character at the edit position wherever the keys
// take it, column 1 of the continuation row included, and the output after
// Enter starts under the row the cursor stood on.
#include <gtest/gtest.h>

#include <string>

#include "support/game_player.h"

namespace korvale::testing {
namespace {

constexpr const char* left = "\x1b[D";
constexpr const char* right = "\x1b[C";
constexpr const char* home = "\x1b[H";
constexpr const char* end = "\x1b[F";
constexpr const char* word_left = "\x1b[1;5D";
constexpr const char* word_right = "\x1b[1;5C";
constexpr const char* backspace = "\x7f";
constexpr const char* del = "\x1b[3~";
constexpr const char* insert = "\x1b[2~";

struct Cell {
  int row;
  int col;
};

// The cell of character i of a line whose first character stands at
// `start`, the line running on over the following rows.
Cell cell_of(Cell start, std::size_t i) {
  const std::size_t slot = static_cast<std::size_t>(start.col - 1) + i;
  return {start.row + static_cast<int>(slot / 80), static_cast<int>(slot % 80) + 1};
}

// Where the cursor belongs for edit position `pos` of a line of `length`
// characters: on the character at the position; at the end of the line
// just right of the last character, except that after a character in
// column 80 it stays in column 80.
Cell expected_cursor(Cell start, std::size_t length, std::size_t pos) {
  const Cell cell = cell_of(start, pos);
  if (pos == length && pos > 0 && cell.col == 1) return {cell.row - 1, 80};
  return cell;
}

class WrappedAnswer : public ::testing::Test, public GamePlayer {
 protected:
  WrappedAnswer() : GamePlayer(KORVALE_BINARY, 10000) {}
  void SetUp() override {
    start();
    ASSERT_TRUE(wait_for_prompt());
  }

  // Types `keys` and waits until the answer reads `line` on the screen and
  // the cursor stands where edit position `pos` belongs, on the character
  // there; the test fails when that does not come.
  void expect_edit(const std::string& keys, const std::string& line, std::size_t pos) {
    session->send(keys);
    const Cell cursor = expected_cursor(answer_start, line.size(), pos);
    const auto shown_as_expected = [&](const VtermScreen& s) {
      for (std::size_t i = 0; i < line.size() + 2; ++i) {
        const Cell c = cell_of(answer_start, i);
        const std::string row = s.row(c.row);
        const auto col = static_cast<std::size_t>(c.col);
        const char shown_char = col <= row.size() ? row[col - 1] : ' ';
        if (shown_char != (i < line.size() ? line[i] : ' ')) return false;
      }
      return s.cursor_visible && s.cursor_row() == cursor.row && s.cursor_col() == cursor.col;
    };
    EXPECT_TRUE(session->wait_until(shown_as_expected, timeout_ms))
        << "after keys for position " << pos << ": the cursor belongs at " << cursor.row << ","
        << cursor.col << "\n"
        << screen().dump();
    if (pos < line.size()) {
      const std::string row = screen().row(cursor.row);
      ASSERT_LE(static_cast<std::size_t>(cursor.col), row.size());
      EXPECT_EQ(row[static_cast<std::size_t>(cursor.col - 1)], line[pos]);
    }
  }

  Cell answer_start{1, 1};  // where the answer's first character stands
};

TEST_F(WrappedAnswer, CursorFollowsTheEditPositionAcrossTheRowBoundary) {
  // "SHOULD I PLAY MY BEST STRATEGY? " ends in column 32: 48 characters fit
  // on row 3, the 49th (index 48) starts row 4.
  answer_start = {3, 33};
  const std::string full = "YES WORD WORD WORD WORD WORD WORD WORD WORD SPANNING TAIL";
  ASSERT_EQ(full.substr(44, 8), "SPANNING");
  const std::string short_n = "YES WORD WORD WORD WORD WORD WORD WORD WORD SPANING TAIL";
  expect_edit(full, full, 57);
  struct Step {
    std::string keys;
    const std::string& line;
    std::size_t pos;
  };
  const Step steps[] = {
      {word_left, full, 53}, {word_left, full, 44},    {word_right, full, 53},
      {left, full, 52},      {left, full, 51},         {left, full, 50},
      {left, full, 49},      {left, full, 48},  // column 1 of row 4
      {left, full, 47},                         // column 80 of row 3
      {right, full, 48},     {backspace, short_n, 47}, {insert, short_n, 47},
      {"N", full, 48},       {del, short_n, 48},       {"N", full, 49},
      {word_left, full, 44}, {word_right, full, 53},   {home, full, 0},
      {end, full, 57},       {word_left, full, 53},    {left, full, 52},
      {left, full, 51},      {left, full, 50},         {left, full, 49},
      {left, full, 48},
  };
  for (const Step& step : steps) {
    expect_edit(step.keys, step.line, step.pos);
    if (HasFatalFailure()) return;
  }
  // Enter with the cursor in column 1 of row 4: the next question comes on
  // row 5, and the answer's two rows stay as typed.
  send_answer("");
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  EXPECT_EQ(screen().row(3), "SHOULD I PLAY MY BEST STRATEGY? " + full.substr(0, 48));
  EXPECT_EQ(screen().row(4), full.substr(48));
  EXPECT_EQ(screen().row(5), "DO YOU WANT TO HAVE X OR O ?");

  // A line that ends in column 80, the edit position at its end: the cursor
  // stays in column 80, and Enter adds no empty row.
  answer_start = {5, 30};
  const std::string to_edge = "X" + std::string(50, '-');
  expect_edit(to_edge, to_edge, 51);
  expect_edit(left, to_edge, 50);
  expect_edit(right, to_edge, 51);
  expect_edit(home, to_edge, 0);
  expect_edit(end, to_edge, 51);
  send_answer("");
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  EXPECT_EQ(screen().row(5), "DO YOU WANT TO HAVE X OR O ? " + to_edge);
  EXPECT_EQ(screen().row(6), "DO YOU WANT TO GO FIRST?");
  EXPECT_EQ(screen().cursor_row(), 6);
}

}  // namespace
}  // namespace korvale::testing
