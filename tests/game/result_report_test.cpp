/*
 * Checks the end-of-game report at three levels: the whole printed text, the choice of rating
 * words, and the number behind that choice. The printed cases set the final counts directly in the
 * game state, so no game is played. The rating is the winner's margin scaled to 64 squares, and
 * the bands are tested apart from the scaling.
 */
#include "game/result_report.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/board_fixture.h"

namespace korvale {
namespace {

using testing::GameFixture;

struct ResultReport : GameFixture {
  std::string report(float human, float computer, float pieces) {
    state.human_count = human;
    state.computer_count = computer;
    state.pieces_on_board = pieces;
    report_result(state, console);
    return output();
  }
};

TEST_F(ResultReport, CountsVerdictAndRating) {
  struct Case {
    float human, computer, pieces;
    const char* expected;
  };
  // The margins reach every rating band: 40 to 24 on 64 pieces rates 16, a hot game. Games that
  // end early are scaled up, so 13 to 0 on 13 pieces rates 64, a perfect game. A tie prints no
  // rating line.
  const Case cases[] = {
      {40, 24, 64,
       "\r\nYOU HAVE  40 PIECES AND I HAVE  24 PIECES--YOU WON !\r\n"
       "THAT WAS A HOT GAME !\r\n\r\n"},
      {31, 33, 64,
       "\r\nYOU HAVE  31 PIECES AND I HAVE  33 PIECES--SORRY, I WON THAT ONE.\r\n"
       "THAT WAS A SQUEAKER ! !\r\n\r\n"},
      {46, 18, 64,
       "\r\nYOU HAVE  46 PIECES AND I HAVE  18 PIECES--YOU WON !\r\nTHAT WAS A FIGHT.\r\n\r\n"},
      {12, 52, 64,
       "\r\nYOU HAVE  12 PIECES AND I HAVE  52 PIECES--SORRY, I WON THAT ONE.\r\n"
       "THAT WAS A WALKAWAY\r\n\r\n"},
      {59, 5, 64,
       "\r\nYOU HAVE  59 PIECES AND I HAVE  5 PIECES--YOU WON !\r\n"
       "THAT WAS A PERFECT GAME!!!\r\n\r\n"},
      {13, 0, 13,
       "\r\nYOU HAVE  13 PIECES AND I HAVE  0 PIECES--YOU WON !\r\n"
       "THAT WAS A PERFECT GAME!!!\r\n\r\n"},
      {20, 18, 38,
       "\r\nYOU HAVE  20 PIECES AND I HAVE  18 PIECES--YOU WON !\r\n"
       "THAT WAS A SQUEAKER ! !\r\n\r\n"},
      {10, 10, 20, "\r\nYOU HAVE  10 PIECES AND I HAVE  10 PIECES-- A TIE !!\r\n\r\n"},
      {32, 32, 64, "\r\nYOU HAVE  32 PIECES AND I HAVE  32 PIECES-- A TIE !!\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.human << " to " << c.computer);
    // One fixture serves all the cases, so text left by an earlier case must not run into the next
    // comparison.
    terminal.output.clear();
    terminal.pending.clear();
    EXPECT_EQ(report(c.human, c.computer, c.pieces), c.expected);
  }
}

// A rating equal to a threshold belongs to the band above it; just below,
// to the band below.
TEST(RatingText, ThresholdsBelongToTheBandAbove) {
  struct Case {
    float threshold;
    const char* below;
    const char* at;
  };
  const Case cases[] = {{11, "SQUEAKER ! !", "HOT GAME !"},
                        {25, "HOT GAME !", "FIGHT."},
                        {39, "FIGHT.", "WALKAWAY"},
                        {53, "WALKAWAY", "PERFECT GAME!!!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    // The nearest float under the threshold, so no gap between bands goes untested.
    EXPECT_EQ(rating_text(std::nextafter(c.threshold, 0.0f)), c.below);
    EXPECT_EQ(rating_text(c.threshold), c.at);
  }
  EXPECT_EQ(rating_text(0), "SQUEAKER ! !");
  EXPECT_EQ(rating_text(64), "PERFECT GAME!!!");
}

TEST(MarginRating, ScaledToAFullBoardInSinglePrecision) {
  GameState state;
  state.human_count = 20;
  state.computer_count = 18;
  // The margin of 2 gives 2 * 64 / 38, about 3.37. The comparison is exact, so an extra rounding
  // on the way could fail it.
  state.pieces_on_board = 38;
  // 128 / 38 rounded once to single precision.
  EXPECT_EQ(margin_rating(state), static_cast<float>(128.0 / 38.0));
  // The computer leads here, yet the rating is a positive 54: the sign of the margin is dropped.
  state.human_count = 5;
  state.computer_count = 59;
  state.pieces_on_board = 64;
  EXPECT_EQ(margin_rating(state), 54.0f);
}

}  // namespace
}  // namespace korvale
