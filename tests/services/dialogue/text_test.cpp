/*
 * Checks cutting a string to its first or last characters: a count beyond the length gives the
 * whole string, and a negative count raises an error.
 */
#include "services/dialogue/text.h"

#include <gtest/gtest.h>

#include <string>

#include "services/ending/run_ending.h"
#include "support/expectations.h"

namespace korvale {
namespace {

TEST(TextOperations, FirstAndLastChars) {
  EXPECT_EQ(first_chars("", 1), "");
  EXPECT_EQ(last_chars("", 1), "");
  EXPECT_EQ(last_chars("3 C", 1), "C");
  EXPECT_EQ(first_chars("YES", 1), "Y");
  EXPECT_EQ(first_chars("YES", 0), "");
  EXPECT_EQ(first_chars("YES", 9), "YES");
  EXPECT_EQ(last_chars("YES", 2), "ES");
  EXPECT_NE(first_chars("", 1), "Y");
}

TEST(TextOperations, NegativeCountIsIllegalFunctionCall) {
  // Both operations have the same signature, so one loop covers them; each expects its own
  // location in the error.
  const struct {
    std::string (*operation)(std::string_view, int);
    Location where;
  } cases[] = {{&first_chars, place::first_chars_count}, {&last_chars, place::last_chars_count}};
  for (const auto& c : cases) {
    testing::expect_raises(error::illegal_function_call, c.where, [&] { c.operation("ABC", -1); });
  }
}

}  // namespace
}  // namespace korvale
