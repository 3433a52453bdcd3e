#include "services/screen/screen_mirror.h"

#include <gtest/gtest.h>

#include <string>

#include "services/charset/glyphs.h"
#include "services/dialogue/console.h"
#include "services/dialogue/console_writer.h"
#include "services/screen/screen.h"
#include "support/fake_terminal.h"
#include "support/vterm_screen.h"

namespace korvale {
namespace {

using testing::FakeTerminal;
using testing::VtermScreen;

// The console writing to a terminal whose bytes go into libvterm. The
// emulator may be larger than the game's screen, may show something before
// the program starts, and something the program did not write after its
// start (the emulator's cursor saved and restored around it).
class MirrorTest : public ::testing::Test {
 protected:
  explicit MirrorTest(int rows = 25, int cols = 80, bool utf8 = true) : screen(rows, cols, utf8) {
    terminal.stdin_is_terminal = console.input_is_terminal = true;
    terminal.stdout_is_terminal = console.output_is_terminal = true;
  }

  void start(const std::string& shown_before = {}, const std::string& shown_behind = {}) {
    screen.feed(shown_before);
    mirror_start(console.mirror, terminal, console.screen);
    sync();
    screen.feed(
        "\x1b"
        "7" +
        shown_behind +
        "\x1b"
        "8");
  }

  // The cursor shown at (row, col) in `shape`, or hidden, as the answer
  // line shows it: at the output position.
  void show_cursor(int row, int col, CursorShape shape) {
    move_output_to(console, row, col);
    screen_show_cursor(console.screen, shape);
  }
  void hide_cursor() { screen_hide_cursor(console.screen); }

  // Presents the screen and hands the bytes written since the last call to
  // the emulator; returns them.
  std::string sync() {
    show_screen(console);
    return feed_written();
  }
  // The same without the present (after the end of the run).
  std::string feed_written() {
    const std::string all = terminal.written();
    std::string fresh = all.substr(fed);
    fed = all.size();
    screen.feed(fresh);
    return fresh;
  }

  // Every row of the text window equals the emulator's row, as text.
  void expect_window_shown() {
    for (int r = 1; r <= text_window_rows; ++r) {
      std::string expected;
      for (const unsigned char code : console.screen.cells[static_cast<std::size_t>(r - 1)]) {
        expected +=
            code >= 32 && code < 127 ? std::string(1, static_cast<char>(code)) : std::string("?");
      }
      std::string shown = screen.row(r);
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(shown, expected) << "row " << r << "\n" << screen.dump();
    }
  }

  FakeTerminal terminal;
  Console console{terminal};
  VtermScreen screen;
  std::size_t fed = 0;
};

class LargeTerminalMirrorTest : public MirrorTest {
 protected:
  LargeTerminalMirrorTest() : MirrorTest(30, 100) {}
};

// A terminal that does not read UTF-8: the continuation bytes of a glyph are
// C1 controls there (0x84 moves down a row, 0x9B opens a control sequence,
// 0x90, 0x98, 0x9D open control strings).
class EightBitMirrorTest : public MirrorTest {
 protected:
  EightBitMirrorTest() : MirrorTest(25, 80, false) {}
};

TEST_F(MirrorTest, TextWindowScrollsAndRow25Stays) {
  start("", "\x1b[25;1HSTATUS");
  for (int i = 1; i <= 30; ++i) print_text(console, "LINE " + std::to_string(i), LineEnd::end);
  sync();
  EXPECT_EQ(screen.row(1), "LINE 8");
  EXPECT_EQ(screen.row(23), "LINE 30");
  EXPECT_EQ(screen.row(24), "");
  EXPECT_EQ(screen.row(25), "STATUS");
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_col(), 1);
  expect_window_shown();
}

TEST_F(LargeTerminalMirrorTest, GameAreaIsTheTopLeftCorner) {
  start("", "\x1b[25;1HROW 25\x1b[27;1HBELOW");
  for (int i = 1; i <= 26; ++i) print_text(console, "ROW " + std::to_string(i), LineEnd::end);
  sync();
  EXPECT_EQ(screen.row(1), "ROW 4");
  EXPECT_EQ(screen.row(23), "ROW 26");
  EXPECT_EQ(screen.row(25), "ROW 25");
  EXPECT_EQ(screen.row(27), "BELOW");
  clear_screen(console);
  sync();
  EXPECT_EQ(screen.row(25), "");
}

// The full-row state: 80 characters and a line end make one row, the 81st
// character starts the next; the terminal's own pending wrap agrees.
TEST_F(MirrorTest, FullRowState) {
  start();
  const std::string full(80, 'A');
  print_text(console, full, LineEnd::end);
  print_text(console, "NEXT", LineEnd::end);
  write_plain(console, std::string(81, 'B'));
  write_line_end(console);
  write_plain(console, "LAST");
  sync();
  EXPECT_EQ(screen.row(1), full);
  EXPECT_EQ(screen.row(2), "NEXT");
  EXPECT_EQ(screen.row(3), std::string(80, 'B'));
  EXPECT_EQ(screen.row(4), "B");
  EXPECT_EQ(screen.row(5), "LAST");
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_col(), 5);
}

TEST_F(MirrorTest, GlyphsAndTheCellsAfterThem) {
  start();
  const unsigned char codes[] = {'[', 1, 127, 254, 200, 0, 130, ']'};
  for (const unsigned char code : codes) write_char(console, code);
  sync();
  EXPECT_EQ(screen.row(1), "[\u263a\u2302\u25a0\u255a \u00e9]");
  EXPECT_EQ(screen.cursor_col(), 9);
  // Every code shows as one cell: a whole row of them ends at column 80.
  clear_screen(console);
  std::string glyphs;
  for (int code = 128; code < 208; ++code) {
    write_char(console, static_cast<unsigned char>(code));
    glyphs += glyph_utf8(static_cast<unsigned char>(code));
  }
  write_char(console, 'Z');
  sync();
  EXPECT_EQ(screen.row(1), glyphs);
  EXPECT_EQ(screen.row(2), "Z");
}

// Whatever a glyph's bytes do there, every character after it, and every
// row after it, stands where it belongs; only the glyph's own cell may show
// something else.
TEST_F(EightBitMirrorTest, GlyphsLeaveTheRestOfTheScreenInPlace) {
  start();
  int tried = 0;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<unsigned char>(code);
    if (glyph_utf8(c).size() == 1) continue;
    ++tried;
    SCOPED_TRACE(code);
    clear_screen(console);
    print_text(console, "ROW 1", LineEnd::end);
    write_char(console, 'A');
    write_char(console, c);
    write_char(console, 'B');
    write_line_end(console);
    print_text(console, "ROW 3", LineEnd::end);
    // In the last column, then the next row's first.
    write_plain(console, std::string(79, '.'));
    write_char(console, c);
    write_char(console, 'Z');
    show_cursor(console.screen.row, console.screen.col, CursorShape::overwrite);
    // Drawn as written, and drawn again whole.
    for (const char* how : {"written", "repainted"}) {
      SCOPED_TRACE(how);
      sync();
      EXPECT_EQ(screen.row(1), "ROW 1");
      EXPECT_EQ(screen.row(2).substr(0, 1), "A");
      EXPECT_EQ(screen.row(2).substr(2), "B");
      EXPECT_EQ(screen.row(3), "ROW 3");
      EXPECT_EQ(screen.row(4).substr(0, 79), std::string(79, '.'));
      EXPECT_EQ(screen.row(5), "Z");
      EXPECT_EQ(screen.cursor_row(), 5);
      EXPECT_EQ(screen.cursor_col(), 2);
      for (int r = 6; r <= 25; ++r) EXPECT_EQ(screen.row(r), "") << "row " << r;
      screen.feed("\x1b[2J\x1b[12;1Hjunk");
      mirror_repaint(console.mirror, terminal, console.screen);
    }
    hide_cursor();
    if (HasFailure()) break;
  }
  EXPECT_EQ(tried, 256 - 96);  // all but 32..126 and 0, which shows as a blank
}

TEST_F(MirrorTest, ClearBlanksAllRows) {
  start("\x1b[25;1HSTATUS\x1b[1;1HTOP");
  print_text(console, "TEXT", LineEnd::stay);
  clear_screen(console);
  sync();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen.row(r), "") << "row " << r;
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_col(), 1);
}

// The cursor shows only while an answer is edited: a blinking underline in
// overwrite mode, a blinking block in insert mode, hidden otherwise.
TEST_F(MirrorTest, CursorShapesAndVisibility) {
  start();
  sync();
  EXPECT_FALSE(screen.cursor_visible);
  struct Step {
    CursorShape shape;
    int row;
    int col;
    int vterm_shape;
  };
  const Step steps[] = {
      {CursorShape::overwrite, 3, 10, 2},
      {CursorShape::insert, 3, 11, 1},
      {CursorShape::overwrite, 4, 80, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.col);
    show_cursor(step.row, step.col, step.shape);
    sync();
    EXPECT_TRUE(screen.cursor_visible);
    EXPECT_EQ(screen.cursor_shape, step.vterm_shape);
    EXPECT_TRUE(screen.cursor_blink);
    EXPECT_EQ(screen.cursor_row(), step.row);
    EXPECT_EQ(screen.cursor_col(), step.col);
  }
  hide_cursor();
  sync();
  EXPECT_FALSE(screen.cursor_visible);
}

TEST_F(MirrorTest, LinuxConsoleCursorSizes) {
  terminal.screen_dialect = Dialect::linux_console;
  start();
  show_cursor(1, 1, CursorShape::insert);
  EXPECT_NE(sync().find("\x1b[?4c"), std::string::npos);  // lower half block
  show_cursor(1, 1, CursorShape::overwrite);
  EXPECT_NE(sync().find("\x1b[?2c"), std::string::npos);  // underline
}

// The end gives the whole screen back to scrolling, with the cursor shown at
// the output position in the terminal's default shape, nothing cleared.
TEST_F(MirrorTest, FinishGivesTheScreenBack) {
  start("", "\x1b[25;1HSTATUS");
  print_text(console, "THANKS", LineEnd::end);
  show_cursor(2, 1, CursorShape::insert);
  sync();
  hide_cursor();
  show_screen(console);
  mirror_finish(console.mirror, terminal, console.screen.row, console.screen.col);
  const std::string tail = feed_written();
  EXPECT_NE(tail.find("\x1b[0 q"), std::string::npos);
  EXPECT_TRUE(screen.cursor_visible);
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_col(), 1);
  EXPECT_EQ(screen.row(1), "THANKS");
  // The shell's line ends now scroll the whole screen, row 25 included.
  screen.feed("\x1b[25;1H\n");
  EXPECT_EQ(screen.row(24), "STATUS");
}

// A run that never showed the cursor for an answer leaves the terminal's
// cursor shape alone at the end, whatever shape the user had set.
TEST_F(MirrorTest, FinishLeavesTheShapeAloneWhenItNeverSetOne) {
  start();
  print_text(console, "THANKS", LineEnd::end);
  show_screen(console);
  mirror_finish(console.mirror, terminal, console.screen.row, console.screen.col);
  const std::string tail = feed_written();
  EXPECT_EQ(tail.find(" q"), std::string::npos) << tail;
  EXPECT_TRUE(screen.cursor_visible);
}

TEST_F(MirrorTest, RepaintRedrawsTheModel) {
  start();
  clear_screen(console);
  print_text(console, "TITLE", LineEnd::end);
  write_line_end(console);
  write_char(console, 1);
  print_text(console, "ABC", LineEnd::stay);
  show_cursor(console.screen.row, console.screen.col, CursorShape::insert);
  sync();
  // The terminal loses everything: the screen, the region, the cursor state.
  screen.feed("\x1b[r\x1b[2J\x1b[?25h\x1b[4 q\x1b[10;10Hjunk");
  mirror_repaint(console.mirror, terminal, console.screen);
  sync();
  EXPECT_EQ(screen.row(1), "TITLE");
  EXPECT_EQ(screen.row(3),
            "\u263a"
            "ABC");
  EXPECT_EQ(screen.row(10), "");
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_col(), 5);
  EXPECT_TRUE(screen.cursor_visible);
  EXPECT_EQ(screen.cursor_shape, 1);
  // The region is back: scrolling leaves row 25 alone.
  screen.feed(
      "\x1b"
      "7\x1b[25;1HSTATUS\x1b"
      "8");
  for (int i = 0; i < 23; ++i) write_line_end(console);
  sync();
  EXPECT_EQ(screen.row(1),
            "\u263a"
            "ABC");
  EXPECT_EQ(screen.row(25), "STATUS");
}

// The exact bytes of a present where the shortest is known: each case from
// a fresh start (blank screen, cursor hidden at the top left corner), its
// setting up presented first, then what the case changes.
TEST(MirrorBytes, ShortestOutputOfKnownCases) {
  using Act = void (*)(Console&);
  static const std::string full_row(80, 'X');
  struct Case {
    const char* name;
    Act set_up;
    Act change;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing changed: no bytes", [](Console& c) { write_plain(c, "HELLO"); }, [](Console&) {},
       ""},
      {"a character appended at the cursor: the character",
       [](Console& c) { write_plain(c, "HELLO"); }, [](Console& c) { write_char(c, 'X'); }, "X"},
      {"a row written over within one present: only what stands at its end", [](Console&) {},
       [](Console& c) {
         write_plain(c, "AAAA");
         move_output_to(c, 1, 1);
         write_plain(c, "BBBB");
       },
       "BBBB"},
      {"one square changed: there and back",
       [](Console& c) { write_plain(c, "ROW 1\nROW 2\nROW 3\n"); },
       [](Console& c) {
         move_output_to(c, 2, 3);
         write_char(c, 'X');
         move_output_to(c, 4, 1);
       },
       "\x1b[2;3HX\r\n\n"},
      {"unchanged characters between two changed ones written through",
       [](Console& c) { write_plain(c, "ABCDEFGH"); },
       [](Console& c) {
         move_output_to(c, 1, 2);
         write_char(c, 'x');
         move_output_to(c, 1, 4);
         write_char(c, 'y');
       },
       "\rAxCy"},
      {"a scroll by one: a line feed on the window's last row",
       [](Console& c) {
         for (int r = 1; r <= 23; ++r) write_plain(c, "ROW " + std::to_string(r) + "\n");
       },
       [](Console& c) { write_plain(c, "ROW 24\n"); }, "\n\x1b[AROW 24\r\n"},
      {"text drawn again a row higher after a clear: a scroll by one",
       [](Console& c) {
         for (int r = 1; r <= 10; ++r) write_plain(c, "ROW " + std::to_string(r) + "\n");
       },
       [](Console& c) {
         clear_screen(c);
         for (int r = 2; r <= 10; ++r) write_plain(c, "ROW " + std::to_string(r) + "\n");
       },
       "\x1b[24H\n\x1b[10H"},
      {"text drawn again a row lower after a clear: a row inserted at the top",
       [](Console& c) {
         for (int r = 2; r <= 10; ++r) write_plain(c, "ROW " + std::to_string(r) + "\n");
       },
       [](Console& c) {
         clear_screen(c);
         for (int r = 1; r <= 10; ++r) write_plain(c, "ROW " + std::to_string(r) + "\n");
       },
       "\x1b[H\x1b[LROW 1\x1b[11H"},
      {"a row's tail gone blank: erased to the end of the row",
       [](Console& c) { write_plain(c, "ABCDEFGHIJKLMNOP"); },
       [](Console& c) {
         move_output_to(c, 1, 5);
         write_plain(c, std::string(12, ' '));
         move_output_to(c, 1, 5);
       },
       "\x1b[5G\x1b[K"},
      {"after a clear: the screen erased, then what is new",
       [](Console& c) {
         for (int r = 1; r <= 10; ++r) write_plain(c, "ROW " + std::to_string(r) + "\n");
       },
       [](Console& c) {
         clear_screen(c);
         write_plain(c, "TITLE");
       },
       "\x1b[2J\x1b[HTITLE"},
      {"the erase and no opening as long: no opening",
       [](Console& c) {
         write_plain(c, "A B");
         move_output_to(c, 1, 80);
         screen_show_cursor(c.screen, CursorShape::overwrite);
       },
       [](Console& c) { clear_screen(c); }, "\r   \r"},
      {"back by 2: two backspaces",
       [](Console& c) {
         write_plain(c, "ABCDEFGHIJ");
         screen_show_cursor(c.screen, CursorShape::overwrite);
       },
       [](Console& c) { move_output_to(c, 1, 9); }, "\b\b"},
      {"down a row to column 1: CR LF", [](Console& c) { write_plain(c, "ABC"); },
       [](Console& c) { move_output_to(c, 2, 1); }, "\r\n"},
      {"down a row from column 1: LF", [](Console& c) { write_plain(c, "ABC\n"); },
       [](Console& c) { move_output_to(c, 3, 1); }, "\n"},
      {"a far move: CUP", [](Console& c) { write_plain(c, "ABC"); },
       [](Console& c) { move_output_to(c, 10, 40); }, "\x1b[10;40H"},
      {"to the top left corner: CUP without parameters",
       [](Console& c) { write_plain(c, "ABC\n\nDEF"); },
       [](Console& c) { move_output_to(c, 1, 1); }, "\x1b[H"},
      {"from the pending wrap after column 80 back one: CHA, no backspace",
       [](Console& c) { write_plain(c, full_row); }, [](Console& c) { move_output_to(c, 1, 79); },
       "\x1b[79G"},
      {"from the pending wrap to the next row: CR LF", [](Console& c) { write_plain(c, full_row); },
       [](Console& c) { write_line_end(c); }, "\r\n"},
      {"after a glyph the next character is addressed by row and column", [](Console&) {},
       [](Console& c) {
         write_plain(c,
                     "A\x01"
                     "B");
       },
       "A\xe2\x98\xba\x1b[1;3H"
       "B"},
      {"the cursor shown the first time: its shape, then shown", [](Console&) {},
       [](Console& c) { screen_show_cursor(c.screen, CursorShape::overwrite); },
       "\x1b[3 q\x1b[?25h"},
      {"shown again in the same shape and place: nothing",
       [](Console& c) { screen_show_cursor(c.screen, CursorShape::overwrite); },
       [](Console& c) { screen_show_cursor(c.screen, CursorShape::overwrite); }, ""},
      {"the other shape: only the shape",
       [](Console& c) { screen_show_cursor(c.screen, CursorShape::overwrite); },
       [](Console& c) { screen_show_cursor(c.screen, CursorShape::insert); }, "\x1b[1 q"},
      {"hidden: only the hide",
       [](Console& c) { screen_show_cursor(c.screen, CursorShape::overwrite); },
       [](Console& c) { screen_hide_cursor(c.screen); }, "\x1b[?25l"},
      {"hidden and shown again: hidden while the present draws",
       [](Console& c) { screen_show_cursor(c.screen, CursorShape::overwrite); },
       [](Console& c) {
         screen_hide_cursor(c.screen);
         write_plain(c, "AB");
         screen_show_cursor(c.screen, CursorShape::overwrite);
       },
       "\x1b[?25lAB\x1b[?25h"},
      {"the beep after what was drawn before it", [](Console&) {},
       [](Console& c) {
         write_plain(c, "AB");
         write_beep(c);
       },
       "AB\a"},
      {"a repaint: region, blank screen, the rows from blank, the cursor back",
       [](Console& c) {
         write_plain(c, "HELLO\n\n" + full_row +
                            "\nA\x01"
                            "B");
       },
       [](Console& c) { mirror_repaint(c.mirror, c.terminal, c.screen); },
       "\x1b[?25l\x1b[1;24r\x1b[2JHELLO\r\n\n" + full_row +
           "\r\nA\xe2\x98\xba\x1b[4;3H"
           "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    terminal.stdin_is_terminal = terminal.stdout_is_terminal = true;
    Console console{terminal};
    mirror_start(console.mirror, terminal, console.screen);
    c.set_up(console);
    show_screen(console);
    const std::size_t before = terminal.written().size();
    c.change(console);
    show_screen(console);
    EXPECT_EQ(::testing::PrintToString(terminal.written().substr(before)),
              ::testing::PrintToString(c.bytes));
  }
}

}  // namespace
}  // namespace korvale
