#include "game/human_move.h"

#include <gtest/gtest.h>

#include "game/board_fixture.h"
#include "services/ending/run_ending.h"
#include "support/expectations.h"

namespace korvale {
namespace {

using testing::GameFixture;
using testing::picture_of;

// The starting board, the human playing X: X on E4 and D5, O on D4 and E5.
struct HumanMove : GameFixture {
  // Feeds `answers` (each ended by CR LF), plays the turn and returns what
  // it wrote after the move question.
  TurnOutcome play(std::initializer_list<const char*> answers) {
    for (const char* answer : answers) terminal.input += std::string(answer) + "\r\n";
    return take_human_turn(state, console);
  }
};

constexpr const char* question = "YOUR MOVE -- (ROW COL) ? ";
constexpr const char* forfeit_tail = "? 0\r\nARE YOU FORFEITING YOUR TURN? Y\r\n";

// One unusable answer, then a forfeit to end the turn: what is written in
// between shows which check refused the answer, and how.
TEST_F(HumanMove, RefusalsInTheirOrder) {
  struct Case {
    const char* answer;
    const char* written;  // after the echoed answer line, before the forfeit
  };
  const Case cases[] = {
      {"9 A", ""},
      {"-1 A", ""},
      {"8.5 A", ""},
      {"1 2 A", ""},
      {"3 E5", ""},
      {"3 c", ""},
      {"3 C X", ""},
      {"4 d", ""},  // occupied, but the column letter is judged first
      {"4 D", "SORRY, THAT SQUARE IS OCCUPIED; TRY AGAIN\r\n"},
      {"1 A", "SORRY, YOU ARE NOT NEXT TO ONE OF MY PIECES;\r\nTRY AGAIN\r\n"},
      {"3 C", "SORRY, THAT DOESN'T FLANK A ROW; TRY AGAIN\r\n"},  // next to D4
      {"6 F", "SORRY, THAT DOESN'T FLANK A ROW; TRY AGAIN\r\n"},  // next to E5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    terminal.output.clear();
    terminal.pending.clear();
    const std::string before = picture_of(state);
    EXPECT_EQ(play({c.answer, "0", "Y"}), TurnOutcome::forfeited);
    EXPECT_EQ(output(), std::string(question) + c.answer + "\r\n" + c.written + forfeit_tail);
    EXPECT_EQ(picture_of(state), before);
  }
}

// A row that is not a whole number names no square: refused in silence like
// a row out of range, even where the nearest whole row would be a legal
// move (4.5 C, 3.5 D, 5.5 F) or the border row (0.3 D, 1E-40 D), and
// nothing is read or written outside the grid.
TEST_F(HumanMove, FractionalRowsAreRefusedSilently) {
  const char* const answers[] = {"4.5 C", "3.5 D",   "5.5 F",    "2.5 D",   "0.3 D",
                                 "0.5 A", "1E-40 D", "7.9999 H", "8.0001 H"};
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    terminal.output.clear();
    terminal.pending.clear();
    const std::string before = picture_of(state);
    EXPECT_EQ(play({answer, "0", "Y"}), TurnOutcome::forfeited);
    EXPECT_EQ(output(), std::string(question) + answer + "\r\n" + forfeit_tail);
    EXPECT_EQ(picture_of(state), before);
    EXPECT_TRUE(board_is_ok(state)) << fault_name(board_fault(state));
  }
}

TEST_F(HumanMove, WholeRowWrittenAsFractionIsAMove) {
  // "3.0 D" and "30E-1 D" are the whole row 3.
  EXPECT_EQ(play({"30E-1 D"}), TurnOutcome::moved);
  EXPECT_EQ(state.human_count, 4);
}

TEST_F(HumanMove, RowZeroAsksForfeitAndOnlyYForfeits) {
  EXPECT_EQ(play({"C3", "N", "", "y", "1E-50 A", "YES"}), TurnOutcome::forfeited);
  EXPECT_EQ(output(), std::string(question) + "C3\r\n" +  //
                          "ARE YOU FORFEITING YOUR TURN? N\r\n" + question + "\r\n" +
                          "ARE YOU FORFEITING YOUR TURN? y\r\n" + question + "1E-50 A\r\n" +
                          "ARE YOU FORFEITING YOUR TURN? YES\r\n");
}

TEST_F(HumanMove, LegalMoveReportsTheGainFlipsAndShowsTheBoard) {
  print_text(console, "EARLIER", LineEnd::end);
  EXPECT_EQ(play({"3 c", "  3D  "}), TurnOutcome::moved);
  // The stream shows the answer as typed, blanks and all.
  const std::string expected_start = std::string("EARLIER\r\n") + question +
                                     "3 c\r\n"
                                     "?   3D  \r\n"
                                     "THAT GIVES YOU  1  OF MY PIECES\r\n"
                                     "\r\n"
                                     "    A B C D E F G H       COMPUTER           HUMAN\r\n"
                                     " 1  . . . . . . . .         1                 4 \r\n";
  EXPECT_EQ(output().substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(state.human_count, 4);
  EXPECT_EQ(state.computer_count, 1);
  EXPECT_EQ(state.pieces_on_board, 5);
  EXPECT_EQ(cell(state, 3, 4), state.human_piece);
  EXPECT_EQ(cell(state, 4, 4), state.human_piece);
  EXPECT_TRUE(board_is_ok(state)) << fault_name(board_fault(state));
}

TEST_F(HumanMove, NumbersTheReadingRefusesEndTheRun) {
  struct Case {
    const char* answer;
    int error_number;
    Location where;
  };
  const Case cases[] = {{"1E39 A", error::overflow, place::store_overflow},  // read, but no single
                        {"1E309 A", error::overflow, place::number_overflow},
                        {"2.5% A", error::type_mismatch, place::percent_mismatch},
                        {"% A", error::type_mismatch, place::percent_mismatch}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    testing::expect_raises(c.error_number, c.where, [&] { play({c.answer}); });
  }
}

}  // namespace
}  // namespace korvale
