#include "game/computer_move.h"

#include <gtest/gtest.h>

#include "game/board_fixture.h"

namespace korvale {
namespace {

using testing::GameFixture;
using testing::Picture;
using testing::picture_of;
using testing::place_picture;

// The generator's state after the first three draws of a run (all above 0.5);
// the next draw gives 4858052 / 2^24 = 0.2896, which takes a tied square.
constexpr std::uint32_t state_before_a_low_draw = 9722709;

struct ComputerMove : GameFixture {
  // The square the computer moves to, as "row letter".
  std::string chosen() const {
    return std::to_string(static_cast<int>(state.best_row)) +
           "ABCDEFGH"[static_cast<int>(state.best_col) - 1];
  }
};

// The computer plays O. Each board has two candidate squares.
TEST_F(ComputerMove, HighestScoreWinsWithAndWithoutTheEdgeBonus) {
  struct Case {
    const char* name;
    float bonus;
    Picture board;
    const char* expected;
  };
  const Case cases[] = {
      {"plain: 3 flips late in the scan beat 2 flips early", 0,
       R"(
           ........
           .XXO....
           ........
           ........
           ........
           ........
           ....XXXO
           ........)",
       "7D"},
      {"plain: 3 flips early beat 2 flips late", 0,
       R"(
           ........
           .XXXO...
           ........
           ........
           ........
           ........
           .....XXO
           ........)",
       "2A"},
      {"plain: an edge gains nothing", 0,
       R"(
           ..XXO...
           ........
           ........
           ........
           ........
           ..XXXO..
           ........
           ........)",
       "6B"},
      {"best: a corner flipping 1 (5) beats an inner square flipping 4 (4)", 2,
       R"(
           .XO.....
           ........
           ........
           ........
           ..XXXXO.
           ........
           ........
           ........)",
       "1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.strategy_bonus = c.bonus;
    place_picture(state, c.board);
    random = RandomState{};
    EXPECT_EQ(choose_computer_move(state, console, random), TurnOutcome::moved);
    EXPECT_EQ(chosen(), c.expected);
    EXPECT_EQ(random.s, RandomState{}.s) << "no tie, no draw";
    EXPECT_TRUE(board_is_ok(state)) << fault_name(board_fault(state));
  }
}

// An edge square flipping 2 (score 4) ties an inner square flipping 4: the
// later one in the scan replaces the earlier exactly when the draw is at
// most 0.5.
TEST_F(ComputerMove, ExactTieIsSettledByTheDraw) {
  const Picture board = R"(
      ........
      ..XXXXO.
      ........
      ........
      ........
      ........
      ........
      ..XXO...)";
  struct Case {
    const char* name;
    std::uint32_t generator_state;
    const char* expected;
  };
  const Case cases[] = {
      {"draw 0.7055: the earlier square B2 stays", RandomState{}.s, "2B"},
      {"draw 0.2896: the later square B8 takes it", state_before_a_low_draw, "8B"},
      // 5109313 advances to 8388608 = 2^24 / 2.
      {"draw exactly 0.5: the later square B8 takes it", 5109313, "8B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.strategy_bonus = 2;
    place_picture(state, board);
    random.s = c.generator_state;
    ASSERT_EQ(choose_computer_move(state, console, random), TurnOutcome::moved);
    EXPECT_EQ(chosen(), c.expected);
  }
}

TEST_F(ComputerMove, NoLegalSquareForfeitsWithoutClearingOrTouchingTheBoard) {
  place_picture(state, R"(
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      ........
      ....O...)");
  const std::string before = picture_of(state);
  print_text(console, "SHOWN BEFORE", LineEnd::end);
  EXPECT_EQ(choose_computer_move(state, console, random), TurnOutcome::forfeited);
  EXPECT_EQ(output(), "SHOWN BEFORE\r\nI HAVE TO FORFEIT MY MOVE\r\n");
  EXPECT_EQ(picture_of(state), before);
  EXPECT_EQ(state.computer_count, 1);
  EXPECT_EQ(state.human_count, 48);
}

// The opening of a fresh run: E3, F4, C5 and D6 each flip one; the three ties
// draw fractions above 0.5, so the first square found stays.
TEST_F(ComputerMove, OpeningOfAFreshRun) {
  struct Case {
    const char* name;
    bool human_plays_o;
    float bonus;
    const char* expected_report;
  };
  const Case cases[] = {
      {"computer O, plain", false, 0, "I WILL MOVE TO  3 , E\r\n"},
      {"computer O, best", false, 2, "I WILL MOVE TO  3 , E\r\n"},
      {"computer X, plain", true, 0, "I WILL MOVE TO  3 , D\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeTerminal fresh_terminal;
    Console fresh_console{fresh_terminal};
    if (c.human_plays_o) {
      human_plays_o();
    } else {
      state.computer_piece = state.o_value;
      state.human_piece = state.x_value;
    }
    state.strategy_bonus = c.bonus;
    set_up_board(state);
    random = RandomState{};
    ASSERT_EQ(choose_computer_move(state, fresh_console, random), TurnOutcome::moved);
    EXPECT_EQ(random.s, state_before_a_low_draw) << "three draws";
    const std::string out = fresh_terminal.written();
    EXPECT_EQ(out.substr(0, out.find("\r\n\r\n") + 2),
              std::string(c.expected_report) + "THAT GIVES ME  1  OF YOUR PIECES\r\n");
    EXPECT_EQ(state.computer_count, 4);
    EXPECT_EQ(state.human_count, 1);
    EXPECT_EQ(state.pieces_on_board, 5);
    EXPECT_TRUE(board_is_ok(state)) << fault_name(board_fault(state));
  }
}

}  // namespace
}  // namespace korvale
