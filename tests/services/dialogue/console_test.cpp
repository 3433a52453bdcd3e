/*
 * Checks how text, numbers and tabs are laid out on an 80-column line, both on a plain stream and
 * on a modelled screen. Each test prints through the console and then compares the bytes the fake
 * terminal got, or the rows and cursor of the screen. A stream's position is a single counted
 * column, while the screen also has a state for a row that is exactly full.
 */
#include "services/dialogue/console.h"

#include <gtest/gtest.h>

#include <string>

#include "services/dialogue/console_writer.h"
#include "services/ending/run_ending.h"
#include "support/fake_terminal.h"
#include "support/screen_rows.h"

namespace korvale {
namespace {

using testing::FakeTerminal;

// A console over a fake terminal whose output is a stream, or a terminal.
struct ConsoleFixture : ::testing::Test {
  // Declared before the console, since members are initialised in declaration order and the
  // console is built from it.
  FakeTerminal terminal;
  Console console{terminal};

  // The console is already built when a test calls this, so its own flag is set along with the
  // terminal's.
  void use_screen() { terminal.stdout_is_terminal = console.output_is_terminal = true; }
  std::string row_text(int row) const { return testing::screen_row(console.screen, row); }
};

TEST_F(ConsoleFixture, StreamLineEndsAreCrLfAndTheColumnIsCounted) {
  print_text(console, "THAT GIVES ME ", LineEnd::stay);
  print_number(console, 2);
  print_text(console, " OF YOUR PIECES", LineEnd::end);
  // The number brings its own blank on each side, which doubles the blanks next to the texts.
  EXPECT_EQ(terminal.written(), "THAT GIVES ME  2  OF YOUR PIECES\r\n");
  EXPECT_EQ(console.stream_column, 1);
  print_text(console, "AB", LineEnd::stay);
  EXPECT_EQ(console.stream_column, 3);
}

TEST_F(ConsoleFixture, StreamClearWritesNothingAndKeepsTheColumn) {
  print_text(console, "ABC", LineEnd::stay);
  clear_screen(console);
  EXPECT_EQ(terminal.written(), "ABC");
  EXPECT_EQ(console.stream_column, 4);
}

struct FitCase {
  const char* name;
  int start_column;  // where the output stands before the item
  std::size_t length;
  bool line_end_first;
};

// The fit rule, with the stream column in place of the screen's.
TEST_F(ConsoleFixture, FitRuleOnAStream) {
  // An item fits when start column + length is at most 81: 71 + 10 = 81 stays, 72 + 10 = 82 moves
  // to a new line. Empty items and items starting at column 1 never cause a line end.
  const FitCase cases[] = {
      {"fits exactly", 71, 10, false},
      {"one too long", 72, 10, true},
      {"empty item past the edge", 90, 0, false},
      {"past W + 1 leaves no room", 85, 1, true},
      {"longer than W at column 1", 1, 100, false},
      {"longer than W elsewhere", 2, 100, true},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the text of the previous case must go before the column is
    // set by hand.
    terminal.output.clear();
    terminal.pending.clear();
    console.stream_column = c.start_column;
    print_text(console, std::string(c.length, 'X'), LineEnd::stay);
    const std::string expected = (c.line_end_first ? "\r\n" : "") + std::string(c.length, 'X');
    EXPECT_EQ(terminal.written(), expected);
  }
}

TEST_F(ConsoleFixture, FitRuleOnTheScreenIncludingTheFullRowState) {
  use_screen();
  print_text(console, std::string(75, 'A'), LineEnd::stay);
  print_number(console, 64);  // " 64 " fits in columns 76..79
  EXPECT_EQ(console.screen.col, 80);
  print_number(console, 5);  // " 5 " does not fit in column 80
  EXPECT_EQ(console.screen.row, 2);
  // The blank after the number is not part of the row text compared here.
  EXPECT_EQ(row_text(2), " 5");

  clear_screen(console);
  print_text(console, std::string(80, 'B'), LineEnd::stay);
  EXPECT_TRUE(at_phantom(console.screen));
  print_text(console, "", LineEnd::stay);  // an empty item always fits
  EXPECT_EQ(console.screen.row, 1);
  print_text(console, "C", LineEnd::end);  // no room: the full-row line end, then C
  EXPECT_EQ(row_text(2), "C");
  EXPECT_EQ(console.screen.row, 3);
}

TEST_F(ConsoleFixture, ItemLongerThanTheRowIsSplitAtTheEdge) {
  use_screen();
  // Starting at column 1, the item gets no line end first: 80 characters fill row 1 and 20 go on
  // row 2.
  print_text(console, std::string(100, 'L'), LineEnd::end);
  EXPECT_EQ(row_text(1), std::string(80, 'L'));
  EXPECT_EQ(row_text(2), std::string(20, 'L'));
  EXPECT_EQ(console.screen.row, 3);
}

TEST_F(ConsoleFixture, RowOfExactlyWidthThenLineEndLeavesNoEmptyRow) {
  use_screen();
  print_text(console, std::string(80, 'A'), LineEnd::end);
  print_text(console, "NEXT", LineEnd::end);
  EXPECT_EQ(row_text(2), "NEXT");
}

struct TabCase {
  int column;
  std::int16_t n;
  const char* written;
};

TEST_F(ConsoleFixture, TabTo) {
  // A target below 1 counts as 1, and one above 80 wraps, so 85 gives column 5 and four blanks. A
  // target left of the current column takes a line end first: from 31 to 28 is CR LF and 27
  // blanks.
  const TabCase cases[] = {
      {1, 20, "                   "},
      {31, 28, "\r\n                           "},
      {28, 28, ""},
      {5, 0, "\r\n"},
      {1, -3, ""},
      {1, 80, "                                                                               "},
      {1, 81, ""},  // column ((81 - 1) mod 80) + 1 = 1
      {1, 160, "                                                                               "},
      {1, 85, "    "},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tab_to(" << c.n << ") at column " << c.column);
    terminal.output.clear();
    terminal.pending.clear();
    console.stream_column = c.column;
    tab_to(console, c.n);
    EXPECT_EQ(terminal.written(), c.written);
  }
}

TEST_F(ConsoleFixture, TabToFromTheFullRowStateEndsTheLine) {
  use_screen();
  print_text(console, std::string(80, 'A'), LineEnd::stay);
  // One line end leaves the full row, then 27 blanks lead to column 28 of row 2.
  tab_to(console, 28);
  EXPECT_EQ(console.screen.row, 2);
  EXPECT_EQ(console.screen.col, 28);
}

}  // namespace
}  // namespace korvale
