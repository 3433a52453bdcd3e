/*
 * Checks how a typed line becomes an answer: take_item alone against a table of lines, then
 * ask_answer over a fake terminal, once with stream output and once on the screen. In both
 * dialogues the first line has a comma outside quotes, so it is refused, and the second line gives
 * the answer.
 */
#include "services/dialogue/ask_answer.h"

#include <gtest/gtest.h>

#include "services/dialogue/console.h"
#include "services/dialogue/console_writer.h"
#include "services/ending/run_ending.h"
#include "support/fake_terminal.h"
#include "support/screen_rows.h"

namespace korvale {
namespace {

struct ItemCase {
  const char* line;
  bool accepted;
  const char* item;
};

TEST(TakeItem, OneTextItemPerLine) {
  // Outer blanks are dropped, but not inside quotes. After a closing quote only blanks may follow;
  // without one the item runs to the end of the line, so "Y and two blanks keeps both.
  const ItemCase cases[] = {
      {"  3 C  ", true, "3 C"}, {"3,C", false, ""},      {"\"3,C\"", true, "3,C"},
      {"\" Y \"", true, " Y "}, {"\"Y", true, "Y"},      {"\"Y  ", true, "Y  "},
      {"\"Y\" N", false, ""},   {"\"Y\"   ", true, "Y"}, {"A\"B", true, "A\"B"},
      {"y", true, "y"},         {"", true, ""},          {"    ", true, ""},
      {",", false, ""},         {"3 C,", false, ""},     {"  \"\"", true, ""},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "line [" << c.line << "]");
    const auto item = take_item(c.line);
    ASSERT_EQ(item.has_value(), c.accepted);
    if (item) {
      EXPECT_EQ(*item, c.item);
    }
  }
}

TEST(AskAnswer, StreamShowsPromptLineAndRetry) {
  testing::FakeTerminal terminal("3,C\r  3 C\r");
  Console console(terminal);
  print_text(console, "YOUR MOVE -- (ROW COL) ", LineEnd::stay);
  EXPECT_EQ(ask_answer(console), "3 C");
  // The echo shows the second line with its two leading blanks, which the returned item lacks.
  EXPECT_EQ(terminal.written(),
            "YOUR MOVE -- (ROW COL) ? 3,C\r\n"
            "\r\n"
            "Redo from start\r\n"
            "?   3 C\r\n");
  EXPECT_EQ(console.stream_column, 1);
}

TEST(AskAnswer, ScreenShowsRetryUnderAnEmptyRow) {
  testing::FakeTerminal terminal("3,C\rY\r");
  terminal.stdout_is_terminal = true;
  Console console(terminal);
  print_text(console, "DO YOU WANT TO GO FIRST", LineEnd::stay);
  EXPECT_EQ(ask_answer(console), "Y");
  auto row = [&](int r) { return testing::screen_row(console.screen, r); };
  EXPECT_EQ(row(1), "DO YOU WANT TO GO FIRST? 3,C");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "Redo from start");
  EXPECT_EQ(row(4), "? Y");
  EXPECT_EQ(console.screen.row, 5);
  EXPECT_EQ(console.screen.col, 1);
}

}  // namespace
}  // namespace korvale
