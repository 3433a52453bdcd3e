// The program's waits for input at a real terminal end at their deadlines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

class Waits : public ::testing::Test, public GamePlayer {
 protected:
  Waits() : GamePlayer(KORVALE_BINARY, 5000) {}
};

// A lone Esc is settled once its short wait for more bytes has passed (a
// tenth of a second or less): the line is erased well within three quarters
// of a second, however late the wait's deadline could be met on a busy
// machine.
TEST_F(Waits, LoneEscapeIsSettledAtItsDeadline) {
  start();
  to_first_move();
  const std::string question = move_question;
  ASSERT_TRUE(type_until_row("AB", question + " AB")) << screen().dump();
  const std::int64_t typed = now_ms();
  ASSERT_TRUE(type_until_row("\x1b", question)) << screen().dump();
  EXPECT_LT(now_ms() - typed, 750);
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
}

}  // namespace
}  // namespace korvale::testing
