#include "game/play_loop.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "game/board_fixture.h"
#include "game/computer_move.h"
#include "game/human_move.h"
#include "services/ending/run_ending.h"
#include "support/expectations.h"

namespace korvale {
namespace {

using testing::GameFixture;
using testing::place_picture;

using Square = std::pair<int, int>;

// The move rules written out again, on plain integers, as an independent
// judge: the squares that a piece of `mover` on (r, c) would flip.
std::set<Square> flanked(const GameState& state, int r, int c, float mover) {
  static constexpr int steps[8][2] = {{0, 1},  {-1, 1}, {-1, 0}, {-1, -1},
                                      {0, -1}, {1, -1}, {1, 0},  {1, 1}};
  auto at = [&](int rr, int cc) {
    if (rr < 1 || rr > 8 || cc < 1 || cc > 8) return 0.0f;
    return state.board[static_cast<std::size_t>(rr)][static_cast<std::size_t>(cc)];
  };
  std::set<Square> out;
  for (const auto& step : steps) {
    std::vector<Square> run;
    int rr = r + step[0];
    int cc = c + step[1];
    while (at(rr, cc) == -mover) {
      run.emplace_back(rr, cc);
      rr += step[0];
      cc += step[1];
    }
    if (!run.empty() && at(rr, cc) == mover) out.insert(run.begin(), run.end());
  }
  return out;
}

std::vector<Square> legal_squares(const GameState& state, float mover) {
  std::vector<Square> squares;
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) {
      if (state.board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == 0 &&
          !flanked(state, r, c, mover).empty()) {
        squares.emplace_back(r, c);
      }
    }
  }
  return squares;
}

// The squares whose value differs between two boards.
std::set<Square> changes(const GameState& before, const GameState& after) {
  std::set<Square> out;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      const auto i = static_cast<std::size_t>(r);
      const auto j = static_cast<std::size_t>(c);
      if (before.board[i][j] != after.board[i][j]) out.emplace(r, c);
    }
  }
  return out;
}

struct WholeGames : GameFixture {};

// Whole games between the computer and a human who picks a random legal
// square (and forfeits when there is none): after every move the board is
// sound, exactly the square and the pieces it flanks changed, and the
// computer's square has the best score the rules allow.
TEST_F(WholeGames, EveryMoveIsLegalAndKeepsTheBoardSound) {
  int games = 0;
  int moves = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 generator(seed);
    state.strategy_bonus = seed % 2 == 0 ? 2.0f : 0.0f;
    if (seed % 3 == 0) {
      human_plays_o();
    } else {
      state.computer_piece = state.o_value;
      state.human_piece = state.x_value;
    }
    set_up_board(state);
    bool computer_turn = seed % 4 < 2;
    float forfeits_in_a_row = 0;
    for (;;) {
      const GameState before = state;
      const float mover = computer_turn ? state.computer_piece : state.human_piece;
      const std::vector<Square> legal = legal_squares(state, mover);
      TurnOutcome outcome;
      Square square{0, 0};
      if (computer_turn) {
        outcome = choose_computer_move(state, console, random);
        square = {static_cast<int>(state.best_row), static_cast<int>(state.best_col)};
      } else if (legal.empty()) {
        terminal.input += "0\r\nY\r\n";
        outcome = take_human_turn(state, console);
      } else {
        square = legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(generator)];
        terminal.input += std::to_string(square.first) + " " +
                          static_cast<char>('A' + square.second - 1) + "\r\n";
        outcome = take_human_turn(state, console);
      }
      ASSERT_TRUE(board_is_ok(state)) << fault_name(board_fault(state));
      if (outcome == TurnOutcome::forfeited) {
        if (computer_turn) {
          ASSERT_TRUE(legal.empty()) << "the computer forfeited a move";
        }
        ASSERT_TRUE(changes(before, state).empty());
        forfeits_in_a_row += 1;
      } else {
        ++moves;
        forfeits_in_a_row = 0;
        std::set<Square> expected = flanked(before, square.first, square.second, mover);
        ASSERT_FALSE(expected.empty()) << "a move that flanks nothing";
        ASSERT_EQ(state.flip_count, static_cast<float>(expected.size()));
        expected.insert(square);
        ASSERT_EQ(changes(before, state), expected);
        if (computer_turn) {
          auto score = [&](const Square& s) {
            float value = static_cast<float>(flanked(before, s.first, s.second, mover).size());
            if (s.first == 1 || s.first == 8) value += state.strategy_bonus;
            if (s.second == 1 || s.second == 8) value += state.strategy_bonus;
            return value;
          };
          float best = 0;
          for (const Square& s : legal) best = std::max(best, score(s));
          ASSERT_EQ(score(square), best);
        }
      }
      const float other_count = computer_turn ? state.human_count : state.computer_count;
      if (forfeits_in_a_row == 2 || other_count == 0 || state.pieces_on_board == 64) break;
      computer_turn = !computer_turn;
    }
    ++games;
  }
  EXPECT_EQ(games, 24);
  EXPECT_GT(moves, 24 * 20);
}

struct PlayLoop : GameFixture {};

TEST_F(PlayLoop, NewGameResetsTheBoardAndAsksUntilALetterMatches) {
  state.strategy_bonus = 2;
  place_picture(state, R"(
      XXXXXXXX
      OOOOOOOO
      XXXXXXXX
      OOOOOOOO
      XXXXXXXX
      OOOOOOOO
      XXXXXXXX
      OOOOOOO.)");
  state.forfeit_flag = 1;
  terminal.input = "x\r\nYES\r\n  O\r\nyes\r\nY\r\n";
  EXPECT_EQ(new_game(state, console), Side::human);
  const std::string out = output();
  EXPECT_EQ(out.substr(0, out.find("\r\n\r\n")),
            "DO YOU WANT TO HAVE X OR O ? x\r\n? YES\r\n?   O\r\n"
            "DO YOU WANT TO GO FIRST? yes\r\n? Y");
  EXPECT_NE(out.find(" 1  . . . . . . . .         2                 2 \r\n"), std::string::npos);
  EXPECT_EQ(state.human_piece, state.o_value);
  EXPECT_EQ(state.computer_piece, state.x_value);
  EXPECT_EQ(state.pieces_on_board, 4);
  EXPECT_EQ(state.forfeit_flag, 0);
  EXPECT_EQ(state.strategy_bonus, 2);
  EXPECT_TRUE(board_is_ok(state)) << fault_name(board_fault(state));
}

TEST_F(PlayLoop, ComputerFirstShowsNoBoardBeforeItsMove) {
  terminal.input = "X\r\nN\r\n";
  EXPECT_EQ(new_game(state, console), Side::computer);
  EXPECT_EQ(output(), "DO YOU WANT TO HAVE X OR O ? X\r\nDO YOU WANT TO GO FIRST? N\r\n");
}

// A board on which the computer (O) has no move and the human (X) has.
TEST_F(PlayLoop, TwoForfeitsInARowEndTheGame) {
  place_picture(state, R"(
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXX.XXX
      XXX.O...)");
  terminal.input = "0\r\nY\r\n";
  play_turns(state, console, random, Side::computer);
  EXPECT_EQ(output(),
            "I HAVE TO FORFEIT MY MOVE\r\n"
            "YOUR MOVE -- (ROW COL) ? 0\r\nARE YOU FORFEITING YOUR TURN? Y\r\n");
}

// A single forfeit between moves does not end the game: here the human
// forfeits, the computer moves, and the human forfeits again; the game goes
// on and asks for another move, which the input no longer has.
TEST_F(PlayLoop, ForfeitFlagReturnsToZeroAfterAMove) {
  terminal.input = "0\r\nY\r\n0\r\nY\r\n";
  place_picture(state, R"(
      ........
      ........
      ..XXXX..
      ..XOOX..
      ..XOOX..
      ..XXXX..
      ........
      ........)");
  // The game goes on until the answers run out.
  testing::expect_raises(error::input_past_end_of_file, place::input_ended,
                         [&] { play_turns(state, console, random, Side::human); });
  EXPECT_EQ(state.forfeit_flag, 0) << "the computer moved last";
  EXPECT_EQ(state.pieces_on_board, 18) << "two computer moves";
}

TEST_F(PlayLoop, GameEndsWhenTheOtherSideHasNoPieces) {
  // O moves to C4 and takes X's last piece on D4.
  place_picture(state, R"(
      ........
      ........
      ........
      ...XO...
      ........
      ........
      ........
      ........)");
  play_turns(state, console, random, Side::computer);
  EXPECT_EQ(state.human_count, 0);
  EXPECT_EQ(state.computer_count, 3);
}

}  // namespace
}  // namespace korvale
