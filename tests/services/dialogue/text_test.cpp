#include "services/dialogue/text.h"

#include <gtest/gtest.h>

#include <string>

#include "services/ending/run_ending.h"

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
  EXPECT_FALSE(texts_equal(first_chars("", 1), "Y"));
  EXPECT_FALSE(texts_equal("y", "Y"));
  EXPECT_FALSE(texts_equal("Y ", "Y"));
  EXPECT_TRUE(texts_equal(std::string("A\0B", 3), std::string("A\0B", 3)));
}

TEST(TextOperations, NegativeCountIsIllegalFunctionCall) {
  for (auto operation : {&first_chars, &last_chars}) {
    try {
      operation("ABC", -1);
      ADD_FAILURE() << "no error raised";
    } catch (const RunEnding& ending) {
      EXPECT_EQ(ending.error_number, error::illegal_function_call);
    }
  }
}

}  // namespace
}  // namespace korvale
