/*
 * Checks the board's setup, its consistency test and its cell lookup. The fixture starts each test
 * from a fresh starting position, which the tests then spoil, reset or index. Lookups are tried
 * with real and whole indices, on the playing squares, on the border around them and beyond it.
 */
#include "game/game_state.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "game/board_fixture.h"
#include "services/numeric/reals.h"

namespace korvale {
namespace {

using testing::GameFixture;
using testing::picture_of;
using testing::picture_text;

struct GameStateTest : GameFixture {};

TEST_F(GameStateTest, FreshGameShowsOnlyTheFourStartingPieces) {
  // Every cell is dirtied, the border too. picture_of reads only rows and columns 1 to 8, so a
  // border left uncleared would show up in the board_is_ok check at the end.
  for (auto& board_row : state.board) board_row.fill(1);
  state.forfeit_flag = 1;
  state.strategy_bonus = 2;
  set_up_board(state);
  EXPECT_EQ(picture_of(state), picture_text(R"(
      ........
      ........
      ........
      ...OX...
      ...XO...
      ........
      ........
      ........)"));
  EXPECT_EQ(state.forfeit_flag, 0);
  EXPECT_EQ(state.strategy_bonus, 2) << "the strategy survives a new game";
  EXPECT_TRUE(board_is_ok(state)) << fault_name(board_fault(state));
}

TEST_F(GameStateTest, BoardFaultsAreNamed) {
  struct Case {
    const char* name;
    void (*spoil)(GameState&);
    BoardFault expected;
  };
  // Each case breaks one rule and keeps the earlier ones. A piece added on A1 leaves the counts at
  // 2 + 2 = 4, which still add up, so only a tally of the board finds it.
  const Case cases[] = {
      {"border row 0", [](GameState& s) { s.board[0][3] = -1; }, BoardFault::border_not_empty},
      {"border column 9", [](GameState& s) { s.board[6][9] = 1; }, BoardFault::border_not_empty},
      {"cell value 2", [](GameState& s) { s.board[2][2] = 2; }, BoardFault::bad_cell_value},
      {"cell value 0.5", [](GameState& s) { s.board[2][2] = 0.5f; }, BoardFault::bad_cell_value},
      {"counts do not add", [](GameState& s) { s.pieces_on_board = 5; },
       BoardFault::counts_do_not_add},
      {"piece without a count", [](GameState& s) { s.board[1][1] = s.human_piece; },
       BoardFault::counts_off_board},
      {"counts swapped",
       [](GameState& s) {
         // The board now holds 3 computer and 2 human pieces while the counts say 2 and 3. Their
         // sum of 5 is right, so a check of totals alone would pass.
         s.board[3][3] = s.computer_piece;
         s.computer_count = 2;
         s.human_count = 3;
         s.pieces_on_board = 5;
       },
       BoardFault::counts_off_board},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh board for each case keeps one case's damage out of the next.
    set_up_board(state);
    c.spoil(state);
    EXPECT_EQ(board_fault(state), c.expected) << fault_name(board_fault(state));
    EXPECT_FALSE(board_is_ok(state));
  }
}

TEST_F(GameStateTest, CellAccessStaysInsideTheBorderedGrid) {
  EXPECT_EQ(cell(state, 4.4f, 3.5f), state.o_value) << "4.4 and 3.5 give row 4, column 4";
  EXPECT_EQ(cell(state, 0.5f, 9), 0) << "0.5 gives the border row 0";
  // Indices round to the nearest whole number, halves to the even one: 0.5 gives 0, but 9.5 gives
  // 10, just past the grid, and -0.6 gives -1.
  const float outside[][2] = {{-1, 1}, {1, -1}, {10, 1}, {1, 10}, {9.5f, 1}, {-0.6f, 4}};
  for (const auto& square : outside) {
    SCOPED_TRACE(::testing::Message() << square[0] << ", " << square[1]);
    EXPECT_THROW(cell(state, square[0], square[1]), std::out_of_range);
  }
}

// A whole row or column names the cell its real names through the index
// rule: the same cell, or the same refusal outside the bordered grid.
TEST_F(GameStateTest, WholeIndexCellIsTheRealIndexCell) {
  // The ends of the 16-bit range and some distant values join -40 to 40; a float holds all of them
  // exactly, so the conversion below loses nothing.
  const int far[] = {-32768, -32767, -1000, 1000, 32766, 32767};
  std::vector<int> indices(far, far + 6);
  for (int i = -40; i <= 40; ++i) indices.push_back(i);
  for (const int r : indices) {
    for (const int c : indices) {
      SCOPED_TRACE(::testing::Message() << r << ", " << c);
      const float real_r = static_cast<float>(r);
      const float real_c = static_cast<float>(c);
      const bool inside = r >= 0 && r <= 9 && c >= 0 && c <= 9;
      if (inside) {
        // Addresses are compared, not values, since most cells hold an equal 0 and a wrong cell
        // would go unnoticed.
        ASSERT_EQ(&cell(state, r, c), &cell(state, real_r, real_c));
        ASSERT_EQ(&cell(state, r, real_c), &cell(state, real_r, c));
      } else {
        ASSERT_THROW(cell(state, real_r, real_c), std::out_of_range);
        ASSERT_THROW(cell(state, r, c), std::out_of_range);
      }
    }
  }
}

}  // namespace
}  // namespace korvale
