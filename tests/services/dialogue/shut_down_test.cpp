#include "services/dialogue/shut_down.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "services/dialogue/console.h"
#include "services/dialogue/console_writer.h"
#include "services/dialogue/messages.h"
#include "services/screen/screen_mirror.h"
#include "services/terminal/terminal.h"
#include "support/fake_terminal.h"

namespace korvale {
namespace {

TEST(MessageTable, ErrorTexts) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {error::illegal_function_call, "Illegal function call"},
      {error::overflow, "Overflow"},
      {7, "Out of memory"},
      {11, "Division by zero"},
      {error::type_mismatch, "Type mismatch"},
      {error::out_of_string_space, "Out of string space"},
      {16, "String formula too complex"},
      {error::input_past_end_of_file, "Input past end of file"},
      // Numbers this program never raises keep their texts too.
      {2, "Syntax error"},
      {69, "Communication-buffer overflow"},
      {76, "Path not found"},
      {1, "Unprintable error"},
      {3, "Unprintable error"},
      {255, "Unprintable error"},
      {0x8000, "Redo from start"},
      {0x800D, "*Break*"},
      {0x8007, "Hit any key to return to system"},
      {0x1234, "Unprintable error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(error_text(c.code), c.text);
  }
}

struct EndingFixture : ::testing::Test {
  testing::FakeTerminal terminal;
  Console console{terminal};
};

TEST_F(EndingFixture, RunTimeErrorReportOnAStream) {
  print_text(console, "? 1E39 A", LineEnd::end);
  const int status = shut_down(
      console, RunEnding{EndingKind::run_time_error, error::overflow, {CodeUnit::numeric, 0x00A7}});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(terminal.output,
            "? 1E39 A\r\n\r\nOverflow in module KORVA    at address 1D3E:00A7\r\n");
  EXPECT_EQ(terminal.give_backs, 1);
}

TEST_F(EndingFixture, BreakWritesRightAfterTheTextWithoutKeyWait) {
  print_text(console, "? ", LineEnd::stay);
  shut_down(console, RunEnding{EndingKind::break_program, 0, {}});
  EXPECT_EQ(terminal.output, "? *Break*");
}

TEST_F(EndingFixture, NormalEndWritesNothing) {
  print_text(console, "THANKS FOR PLAYING", LineEnd::end);
  EXPECT_EQ(shut_down(console, RunEnding{}), 0);
  EXPECT_EQ(terminal.output, "THANKS FOR PLAYING\r\n");
}

// The key wait comes only when both streams are terminals, after a run-time
// error or the break, never after the normal end.
TEST(KeyWait, OnlyWhenBothStreamsAreTerminalsAndTheEndingIsNotNormal) {
  struct Case {
    bool input_terminal;
    bool output_terminal;
    EndingKind kind;
    bool waits;
  };
  const Case cases[] = {
      {false, false, EndingKind::run_time_error, false},
      {true, false, EndingKind::run_time_error, false},
      {false, true, EndingKind::run_time_error, false},
      {true, true, EndingKind::run_time_error, true},
      {true, false, EndingKind::break_program, false},
      {false, true, EndingKind::break_program, false},
      {true, true, EndingKind::break_program, true},
      {true, true, EndingKind::normal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "input terminal " << c.input_terminal << ", output terminal "
                 << c.output_terminal << ", kind " << static_cast<int>(c.kind));
    testing::FakeTerminal terminal("typed ahead");
    terminal.stdin_is_terminal = c.input_terminal;
    terminal.stdout_is_terminal = c.output_terminal;
    Console console{terminal};
    const int number = c.kind == EndingKind::run_time_error ? error::input_past_end_of_file : 0;
    EXPECT_EQ(shut_down(console, RunEnding{c.kind, number, {}}), 0);
    // The wait shows its message, pauses, drops the keys typed so far and
    // reads one more; without it no time passes and no key is read.
    const bool shown =
        terminal.written().find("Hit any key to return to system") != std::string::npos;
    EXPECT_EQ(shown, c.waits);
    EXPECT_EQ(terminal.clock_ms > 0, c.waits);
    if (c.waits) {
      EXPECT_EQ(terminal.read_at, terminal.input.size());
    }
    EXPECT_EQ(terminal.give_backs, 1);
  }
}

TEST_F(EndingFixture, KeyWaitAfterTheReportAtATerminal) {
  terminal.stdin_is_terminal = console.input_is_terminal = true;
  terminal.stdout_is_terminal = console.output_is_terminal = true;
  terminal.input = "typed ahead";
  shut_down(console, RunEnding{EndingKind::run_time_error, error::input_past_end_of_file, {}});
  const std::string shown = terminal.output;
  EXPECT_NE(shown.find("Input past end of file in module KORVA    at address "), std::string::npos);
  EXPECT_NE(shown.find("Hit any key to return to system"), std::string::npos);
  // The keys typed before the wait were discarded; the wait itself read past
  // them to the end of the fake input.
  EXPECT_EQ(terminal.read_at, terminal.input.size());
  EXPECT_GE(terminal.clock_ms, 1);   // the pause came first
  EXPECT_EQ(console.screen.row, 5);  // report at 2, empty row, the message at 4, a line end
}

// A continue after a stop (or a resize) during the key wait draws the whole
// screen again, the message with it, and the wait goes on to its key.
TEST_F(EndingFixture, KeyWaitDrawsTheScreenAgainAfterAContinue) {
  terminal.stdin_is_terminal = console.input_is_terminal = true;
  terminal.stdout_is_terminal = console.output_is_terminal = true;
  print_text(console, "? 3 D", LineEnd::stay);
  // A resize to the same size: a repaint request once the wait has begun.
  terminal.schedule_resize(0, {25, 80});
  shut_down(console, RunEnding{EndingKind::break_program, 0, {}});
  const std::string shown = terminal.output;
  const std::size_t first = shown.find("Hit any key to return to system");
  ASSERT_NE(first, std::string::npos) << shown;
  // The repaint: blank screen, then every row again.
  const std::size_t repaint = shown.find("\x1b[2J", first);
  ASSERT_NE(repaint, std::string::npos) << shown;
  EXPECT_NE(shown.find("? 3 D*Break*", repaint), std::string::npos) << shown;
  EXPECT_NE(shown.find("Hit any key to return to system", repaint), std::string::npos) << shown;
  EXPECT_EQ(terminal.resizes_done, 1U);
  EXPECT_EQ(terminal.give_backs, 1);
  EXPECT_EQ(console.screen.row, 3);  // the message on row 2, then its line end
}

// A failing stream ends the run with status 255 and one line on the error
// stream, the terminal given back first; the standard output gets nothing.
TEST(StreamFailureEnding, OneLineAndStatus255) {
  struct Case {
    StreamFailure failure;
    const char* line;
  };
  const Case cases[] = {
      {{StreamFailure::Stream::output, ENOSPC},
       "korvale: cannot write the standard output: No space left on device\n"},
      {{StreamFailure::Stream::output, EPIPE},
       "korvale: cannot write the standard output: Broken pipe\n"},
      {{StreamFailure::Stream::input, EINVAL},
       "korvale: cannot read the standard input: Invalid argument\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testing::FakeTerminal terminal;
    EXPECT_EQ(stream_failure_ending(terminal, c.failure), 255);
    EXPECT_EQ(terminal.error_output, c.line);
    EXPECT_EQ(terminal.written(), "");
    EXPECT_EQ(terminal.give_backs, 1);
  }
}

// A failing input while the output is a terminal: the cursor goes to a fresh
// line, the screen is given back as every ending gives it (the region
// reset, the cursor shown in the terminal's own shape), then the one line on
// the error stream. With the output failing too, the settings still go back
// and the input's failure is the one reported.
TEST(StreamFailureEnding, GivesTheScreenBackOnAFreshLine) {
  struct Case {
    const char* name;
    const char* before;
    bool output_fails;
  };
  const Case cases[] = {
      {"at the start of a row", "QUESTION\n", false},
      {"inside a row", "QUESTION? ", false},
      {"the output failing too", "QUESTION? ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeTerminal terminal;
    terminal.stdin_is_terminal = true;
    terminal.stdout_is_terminal = true;
    Console console{terminal};
    mirror_start(console.mirror, terminal, console.screen);
    write_plain(console, c.before);
    screen_show_cursor(console.screen, CursorShape::overwrite);
    show_screen(console);
    terminal.flush_fails = c.output_fails;
    EXPECT_EQ(stream_failure_ending(console, StreamFailure{StreamFailure::Stream::input, EISDIR}),
              255);
    EXPECT_EQ(terminal.error_output, "korvale: cannot read the standard input: Is a directory\n");
    EXPECT_EQ(terminal.give_backs, 1);
    EXPECT_EQ(console.screen.row, 2);
    EXPECT_EQ(console.screen.col, 1);
    const std::string& out = terminal.output;
    if (c.output_fails) {
      EXPECT_EQ(out, "");
      continue;
    }
    const std::size_t reset = out.rfind("\x1b[r");
    ASSERT_NE(reset, std::string::npos) << out;
    EXPECT_GT(reset, out.rfind("\x1b[1;24r"));
    EXPECT_GT(out.rfind("\x1b[0 q"), out.rfind("\x1b[3 q"));
    EXPECT_EQ(out.substr(reset), "\x1b[r\n\x1b[0 q\x1b[?25h");
  }
}

}  // namespace
}  // namespace korvale
