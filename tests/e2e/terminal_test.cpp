#include <gtest/gtest.h>

#include "support/pty_session.h"

namespace korvale::testing {
namespace {

TEST(Explore, Dump) {
  PtySession s(KORVALE_BINARY, 25, 80);
  ASSERT_TRUE(s.wait_for_text("STRATEGY"));
  s.send("Y\r");
  ASSERT_TRUE(s.wait_for_text("X OR O"));
  s.send("X\r");
  ASSERT_TRUE(s.wait_for_text("FIRST"));
  s.send("Y\r");
  ASSERT_TRUE(s.wait_for_text("YOUR MOVE"));
  s.send("3 D");
  s.drain(300);
  std::printf("%s", s.screen.dump().c_str());
  s.send("\x03");
  ASSERT_TRUE(s.wait_for_text("Hit any key"));
  s.drain(700);
  s.send("x");
  EXPECT_EQ(s.wait_exit(), 0);
  std::printf("%s", s.screen.dump().c_str());
}

}  // namespace
}  // namespace korvale::testing
