#include "game/move_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

#include "game/board_fixture.h"

namespace korvale {
namespace {

using testing::GameFixture;
using testing::Picture;
using testing::picture_of;
using testing::picture_text;
using testing::place_picture;

struct MoveRules : GameFixture {
  // The flip_count of X against O at (r, c), counting only or flipping as
  // `mode` says.
  float flank_for_x(float r, float c, float mode) {
    state.mover_piece = -1;
    state.opponent_piece = 1;
    state.row = r;
    state.col = c;
    state.flip_mode = mode;
    count_or_flip(state);
    return state.flip_count;
  }
  float adjacent_for_x(float r, float c) {
    state.opponent_piece = 1;
    state.row = r;
    state.col = c;
    test_adjacent(state);
    return state.adjacent_flag;
  }
};

TEST_F(MoveRules, RunEndingInAnEmptySquareOrTheBorderFlanksNothing) {
  struct Case {
    const char* name;
    Picture board;
    float r, c;
  };
  const Case cases[] = {
      {"run ends in an empty square",
       R"(
           ........
           ........
           ........
           ...OO...
           ........
           ........
           ........
           ........)",
       4, 3},
      {"run ends at the right border",
       R"(
           ........
           ........
           ........
           .....OOO
           ........
           ........
           ........
           ........)",
       4, 5},
      {"run ends at the top border, diagonally",
       R"(
           .O......
           ........
           ........
           ........
           ........
           ........
           ........
           ........)",
       2, 1},
      {"run ends at the bottom-left corner",
       R"(
           ........
           ........
           ........
           ........
           ........
           ........
           .O......
           O.......)",
       6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place_picture(state, c.board);
    const std::string before = picture_of(state);
    EXPECT_EQ(adjacent_for_x(c.r, c.c), 1);
    EXPECT_EQ(flank_for_x(c.r, c.c, count_only), 0);
    EXPECT_EQ(picture_of(state), before);
    EXPECT_EQ(flank_for_x(c.r, c.c, count_and_flip), 0);
    EXPECT_EQ(picture_of(state), before) << "nothing flanked, nothing written";
  }
}

TEST_F(MoveRules, SeveralDirectionsAddUpAndAllFlip) {
  // The move at D4 flanks right (E4, F4), up (D3), down-left (C5) and
  // down-right (E5, F6); the O at D6 is not flanked (D7 empty) nor is B4
  // (A4 is empty).
  place_picture(state, R"(
      ........
      ...X....
      ...O....
      .O..OOX.
      ..OOO...
      .X.O.O..
      ......X.
      ........)");
  EXPECT_EQ(flank_for_x(4, 4, count_only), 6);
  EXPECT_EQ(flank_for_x(4, 4, count_and_flip), 6);
  EXPECT_EQ(picture_of(state), picture_text(R"(
      ........
      ...X....
      ...X....
      .O.XXXX.
      ..XOX...
      .X.O.X..
      ......X.
      ........)"));
}

TEST_F(MoveRules, RunOfSixAcrossTheWholeRow) {
  place_picture(state, R"(
      ........
      ........
      ........
      ........
      XOOOOOO.
      ........
      ........
      ........)");
  EXPECT_EQ(flank_for_x(5, 8, count_and_flip), 6);
  EXPECT_EQ(picture_of(state), picture_text(R"(
      ........
      ........
      ........
      ........
      XXXXXXXX
      ........
      ........
      ........)"));
}

TEST_F(MoveRules, AdjacencyAtTheEdgesLooksOnlyIntoTheBorder) {
  struct Case {
    const char* name;
    float r, c;
    float expected;
  };
  place_picture(state, R"(
      ......X.
      ......O.
      ........
      ........
      ........
      ........
      ........
      O.......)");
  const Case cases[] = {
      {"H1, next to the O on G2", 1, 8, 1}, {"A1, nothing near", 1, 1, 0},
      {"H5, nothing near", 5, 8, 0},        {"B7, next to the O on A8", 7, 2, 1},
      {"H8, nothing near", 8, 8, 0},        {"F1, diagonally next to G2", 1, 6, 1},
      {"E1, two columns from G2", 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(adjacent_for_x(c.r, c.c), c.expected);
  }
}

// A square that is not a whole playing square takes the index rule at every
// cell: from row 4.5 the rows one step away are to_index(3.5) = 4 and
// to_index(5.5) = 6, so row 5 is never looked at, and going down the walk
// meets row 6 twice (5.5 and 6.5), counting its O twice. A whole road for
// row 4 or 5 would see the O on row 5, or count nothing.
TEST_F(MoveRules, FractionalSquaresTakeTheIndexRuleAtEveryCell) {
  place_picture(state, R"(
      ........
      ........
      ........
      ........
      ..O.....
      O.......
      ........
      X.......)");
  EXPECT_EQ(adjacent_for_x(4.5f, 3), 0) << "rows 4, 4 and 6 around row 4.5";
  EXPECT_EQ(adjacent_for_x(4, 3), 1);
  EXPECT_EQ(flank_for_x(4.5f, 1, count_only), 2) << "down: rows 6, 6, then the X on 8";
  EXPECT_EQ(flank_for_x(4, 1, count_only), 0) << "down from row 4: row 5 is empty";
}

// Counting and flipping agree on every empty square of many random boards,
// and a flipping call changes exactly flip_count pieces plus the square.
TEST_F(MoveRules, CountingAndFlippingAgreeOnRandomBoards) {
  std::mt19937 generator(7);
  std::uniform_int_distribution<int> cell_value(-1, 1);
  for (int trial = 0; trial < 300; ++trial) {
    GameState board_only = state;
    for (std::size_t r = 1; r <= 8; ++r) {
      for (std::size_t c = 1; c <= 8; ++c) {
        board_only.board[r][c] = static_cast<float>(cell_value(generator));
      }
    }
    for (float r = 1; r <= 8; r += 1) {
      for (float c = 1; c <= 8; c += 1) {
        state = board_only;
        if (cell(state, r, c) != 0) continue;
        const float counted = flank_for_x(r, c, count_only);
        ASSERT_EQ(picture_of(state), picture_of(board_only));
        const float flipped = flank_for_x(r, c, count_and_flip);
        ASSERT_EQ(counted, flipped);
        int changed = 0;
        for (std::size_t i = 0; i < 10; ++i) {
          for (std::size_t j = 0; j < 10; ++j) {
            if (state.board[i][j] != board_only.board[i][j]) ++changed;
          }
        }
        ASSERT_EQ(changed, counted > 0 ? static_cast<int>(counted) + 1 : 0);
        for (std::size_t i = 0; i < 10; ++i) {
          ASSERT_EQ(state.board[0][i], 0);
          ASSERT_EQ(state.board[9][i], 0);
          ASSERT_EQ(state.board[i][0], 0);
          ASSERT_EQ(state.board[i][9], 0);
        }
      }
    }
  }
}

// A board of random pieces on the playing squares; one time in ten the
// border is random too, so that some walks leave the grid.
GameState random_board(const GameState& base, std::mt19937& generator) {
  std::uniform_int_distribution<int> cell_value(-1, 1);
  std::uniform_int_distribution<int> border_chance(0, 9);
  GameState board_only = base;
  const bool spoilt_border = border_chance(generator) == 0;
  for (std::size_t r = 0; r <= 9; ++r) {
    for (std::size_t c = 0; c <= 9; ++c) {
      const bool border = r == 0 || r == 9 || c == 0 || c == 9;
      if (border && !spoilt_border) continue;
      board_only.board[r][c] = static_cast<float>(cell_value(generator));
    }
  }
  return board_only;
}

// The adjacency test and the count (or flip) on `state`, through `rules`;
// whether they refused the square as outside the grid.
bool refused(GameState& state, const std::function<void(GameState&)>& rules) {
  try {
    rules(state);
  } catch (const std::out_of_range&) {
    return true;
  }
  return false;
}

// Two runs of the rules agree: the same refusal, flag, count and board.
void expect_same_outcome(GameState& a, const std::function<void(GameState&)>& rules_a, GameState& b,
                         const std::function<void(GameState&)>& rules_b) {
  const bool a_refused = refused(a, rules_a);
  const bool b_refused = refused(b, rules_b);
  ASSERT_EQ(a_refused, b_refused);
  ASSERT_EQ(a.adjacent_flag, b.adjacent_flag);
  ASSERT_EQ(a.flip_count, b.flip_count);
  ASSERT_EQ(a.board, b.board);
}

void plain_rules(GameState& state) {
  test_adjacent(state);
  count_or_flip(state);
}

// A square given by whole numbers takes the whole-index road, the same square
// a quarter off takes the index rule's road at every cell (r + 0.25 + k
// rounds to r + k); both must count, flip and refuse alike, inside the grid
// and where a spoilt border lets a walk leave it.
TEST_F(MoveRules, WholeIndicesAndRealIndicesAgree) {
  std::mt19937 generator(11);
  for (int trial = 0; trial < 200; ++trial) {
    const GameState board_only = random_board(state, generator);
    for (float r = 0; r <= 9; r += 1) {
      for (float c = 0; c <= 9; c += 1) {
        for (const float mode : {count_only, count_and_flip}) {
          SCOPED_TRACE(::testing::Message()
                       << "trial " << trial << " at " << r << ", " << c << " mode " << mode);
          GameState whole = board_only;
          GameState real = board_only;
          for (GameState* each : {&whole, &real}) {
            each->mover_piece = -1;
            each->opponent_piece = 1;
            each->flip_mode = mode;
            each->flip_count = 99;
            each->adjacent_flag = 99;
          }
          whole.row = r;
          whole.col = c;
          real.row = r + 0.25f;
          real.col = c + 0.25f;
          ASSERT_NO_FATAL_FAILURE(expect_same_outcome(whole, plain_rules, real, plain_rules));
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvale
