/*
 * Checks the exact text show_board writes, line ends included, by comparing what the fake terminal
 * received with literal rows. The fixture has already laid out the starting board; the second test
 * swaps the sides and replaces the board before drawing.
 */
#include "game/board_display.h"

#include <gtest/gtest.h>

#include "game/board_fixture.h"

namespace korvale {
namespace {

using testing::GameFixture;
using testing::place_picture;

struct BoardDisplay : GameFixture {};

constexpr const char* heading = "    A B C D E F G H       COMPUTER           HUMAN\r\n";

TEST_F(BoardDisplay, StartingBoard) {
  show_board(state, console);
  EXPECT_EQ(output(), std::string("\r\n") + heading +
                          " 1  . . . . . . . .         2                 2 \r\n"
                          " 2  . . . . . . . .\r\n"
                          " 3  . . . . . . . .\r\n"
                          " 4  . . . O X . . .\r\n"
                          " 5  . . . X O . . .\r\n"
                          " 6  . . . . . . . .\r\n"
                          " 7  . . . . . . . .\r\n"
                          " 8  . . . . . . . .\r\n"
                          "\r\n");
}

// The computer's count always comes first, whichever symbol it plays; a
// two-digit count pushes nothing, since tab_to(46) pads from where it ends.
TEST_F(BoardDisplay, CountsBesideRowOneOnly) {
  // Sides come before the picture: place_picture credits each piece by comparing it with
  // computer_piece and human_piece. Here the 7 * 8 + 6 = 62 X go to the computer; in the other
  // order it would get 2.
  human_plays_o();
  place_picture(state, R"(
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXXX
      XXXXXXOO)");
  show_board(state, console);
  const std::string out = output();
  // The match runs into row 2, so nothing may follow the human's count.
  EXPECT_NE(out.find(" 1  X X X X X X X X         62                2 \r\n 2  X"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" 8  X X X X X X O O\r\n\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace korvale
