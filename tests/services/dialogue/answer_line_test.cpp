// The line reader: the line editor driven from a stream or a terminal, and
// the line shown on the screen as it is edited.
#include "services/dialogue/answer_line.h"

#include <gtest/gtest.h>

#include <string>

#include "services/dialogue/console_writer.h"
#include "services/ending/run_ending.h"
#include "services/screen/screen.h"
#include "services/screen/screen_mirror.h"
#include "support/expectations.h"
#include "support/fake_terminal.h"
#include "support/screen_rows.h"

namespace korvale {
namespace {

struct ReadFixture : ::testing::Test {
  testing::FakeTerminal terminal;
  Console console{terminal};
};

TEST_F(ReadFixture, StreamBytesEditTheLine) {
  terminal.input = std::string("3 X\bC\r\n", 7);
  EXPECT_EQ(read_answer_line(console), "3 C");
  terminal.input +=
      "\x1b"
      "AB\x1d\x1d\x12Z\r";
  EXPECT_EQ(read_answer_line(console), "ZAB");
  terminal.input += std::string("\0\r", 2);
  EXPECT_EQ(read_answer_line(console), "\xfe");
}

TEST_F(ReadFixture, BeepGoesToTheStreamAsByte7) {
  terminal.input =
      "\x1e"
      "A\r";
  EXPECT_EQ(read_answer_line(console), "A");
  EXPECT_EQ(terminal.written(), "\a");
}

TEST_F(ReadFixture, EndOfInputDropsThePartialAnswer) {
  terminal.input = "3 C";
  testing::expect_raises(error::input_past_end_of_file, place::input_ended,
                         [&] { read_answer_line(console); });
  EXPECT_EQ(terminal.written(), "");
}

TEST_F(ReadFixture, ByteThreeBreaks) {
  terminal.input =
      "3 D\x03"
      "MORE\r";
  const auto ending = testing::ending_of([&] { read_answer_line(console); });
  ASSERT_TRUE(ending) << "no ending";
  EXPECT_EQ(ending->kind, EndingKind::break_program);
}

TEST_F(ReadFixture, LineFeedAloneNeverCompletes) {
  terminal.input = "3 C\n4 D\n";
  // No line is completed: the input ends first.
  testing::expect_raises(error::input_past_end_of_file, place::input_ended,
                         [&] { read_answer_line(console); });
}

// The line shown on the screen while it is edited.
struct ScreenReadFixture : ReadFixture {
  void SetUp() override { terminal.stdout_is_terminal = console.output_is_terminal = true; }
  std::string row_text(int row) const { return testing::screen_row(console.screen, row); }
};

TEST_F(ScreenReadFixture, EditsAreShownAndTheOutputStandsAtTheCursor) {
  write_plain(console, "? ");
  terminal.input = "ABCDE\x1d\x1d\b\b\r";
  EXPECT_EQ(read_answer_line(console), "ADE");
  EXPECT_EQ(row_text(1), "? ADE");
  EXPECT_EQ(console.screen.col, 4);  // the cursor stood after the A at Enter
}

TEST_F(ScreenReadFixture, LongLineContinuesOnTheNextRowAndShrinksCleanly) {
  write_plain(console, "? ");
  terminal.input = std::string(90, 'X') +
                   "\x1b"
                   "Y\r";
  EXPECT_EQ(read_answer_line(console), "Y");
  EXPECT_EQ(row_text(1), "? Y");
  EXPECT_EQ(row_text(2), "");
}

TEST_F(ScreenReadFixture, LineScrollsTheWindowFromTheLastRow) {
  console.screen.row = text_window_rows;
  write_plain(console, "? ");
  terminal.input = std::string(85, 'Q') +
                   "\x0b"
                   "R\r";  // Home, then overwrite the first
  EXPECT_EQ(read_answer_line(console), "R" + std::string(84, 'Q'));
  EXPECT_EQ(row_text(23), "? R" + std::string(77, 'Q'));
  EXPECT_EQ(row_text(24), std::string(7, 'Q'));
  EXPECT_EQ(console.screen.row, 23);  // the cursor after the R
  EXPECT_EQ(console.screen.col, 4);
}

// Keys read in together (typed ahead) are answered by one present, before
// the next wait; a beep shows the screen as it stands first, then sounds.
TEST(AnswerKeysReadInTogether, OnePresentBeforeTheNextWaitAndTheBeepAfterTheDrawing) {
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
    std::string while_reading;  // written from the first key on
    std::string next_present;   // written by the present after the line
  };
  const Case cases[] = {
      {"typed and erased: nothing of it drawn",
       "AB\x7f\x7f"
       "C\r",
       "C", "", "\x1b[?25lC"},
      {"a beep between two keys",
       "A\x07"
       "B\r",
       "AB", "A\a", "\x1b[?25lB"},
      {"a beep after a key typed and erased: only what stands drawn", "AB\x7f\x07\r", "A", "A\a",
       "\x1b[?25l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeTerminal terminal(c.keys);
    terminal.stdin_is_terminal = terminal.stdout_is_terminal = true;
    terminal.lends_input = true;
    Console console{terminal};
    mirror_start(console.mirror, terminal, console.screen);
    write_plain(console, "? ");
    // The first wait: the question and the cursor.
    EXPECT_EQ(read_answer_line(console), c.line);
    const std::string all = terminal.written();
    const std::size_t asked = all.find("? \x1b[3 q\x1b[?25h");
    ASSERT_NE(asked, std::string::npos) << ::testing::PrintToString(all);
    const std::size_t from = asked + std::string("? \x1b[3 q\x1b[?25h").size();
    EXPECT_EQ(::testing::PrintToString(all.substr(from)),
              ::testing::PrintToString(c.while_reading));
    const std::size_t before = terminal.written().size();
    show_screen(console);
    EXPECT_EQ(::testing::PrintToString(terminal.written().substr(before)),
              ::testing::PrintToString(c.next_present));
  }
}

}  // namespace
}  // namespace korvale
