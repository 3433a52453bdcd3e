// Mirrors the screen model on the real terminal with ECMA-48 control
// sequences, writing as few bytes as each change needs. Everything here works
// in fixed storage, straight into the terminal's output: an ending, which
// may repaint or show the size notice, needs no memory.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "services/screen/control_sequences.h"
#include "services/terminal/terminal.h"

namespace korvale {

struct Screen;

struct ScreenMirror {
  // Where the real terminal's cursor is known to stand; known is false after
  // a character of uncertain width, or before anything was placed. col is
  // screen_width + 1 when the last column has just been written and the
  // terminal holds its wrap pending. row_known: at least the row is certain
  // (a glyph of uncertain width left it on its row).
  bool known = false;
  bool row_known = false;
  int row = 1;
  int col = 1;
  bool cursor_visible = true;
  // The cursor shape last set, if any was.
  bool shape_set = false;
  CursorShape shape = CursorShape::overwrite;
  // The terminal is too small for the screen and shows the size notice
  // instead, on its first notice_rows rows. Nothing of the model goes out
  // until a repaint; cursor_visible and shape then hold what the repaint is
  // to show.
  bool stale = false;
  int notice_rows = 0;
  // The terminal's dialect, taken once by mirror_start.
  Dialect dialect = Dialect::ecma48;
};

// Whether a terminal holds the screen: 80 columns and the 24 rows of the
// text window (the bottom row, which ordinary output never writes, may be
// missing). An unknown size counts as large enough.
bool screen_fits(TerminalSize size);

// What a terminal too small for the screen shows, fitted to its width, at
// most as many rows as it has: the text, and each row as a piece of it.
struct SizeNotice {
  struct Row {
    std::size_t from = 0;
    std::size_t length = 0;
  };
  std::array<char, 96> text{};
  std::size_t length = 0;
  std::array<Row, 96> rows{};
  int row_count = 0;

  std::string_view row(int i) const;  // i = 0 .. row_count - 1
};
SizeNotice size_notice(TerminalSize size);

// Start of the run at a terminal: the terminal's dialect noted, scrolling
// region rows 1..24, cursor hidden; on a terminal too small for the screen,
// the size notice.
void mirror_start(ScreenMirror& mirror, Terminal& terminal);
// The character `code` now stands at (row, col).
void mirror_put(ScreenMirror& mirror, Terminal& terminal, int row, int col, unsigned char code);
// A line end from `from_row`; the model is now at (to_row, 1), scrolled if so.
void mirror_line_end(ScreenMirror& mirror, Terminal& terminal, int from_row, int to_row,
                     bool scrolled);
void mirror_clear(ScreenMirror& mirror, Terminal& terminal);
// Shows the cursor at (row, col) (a col past the last column stays on it,
// cursor_column) in the shape of the editing mode; hides it.
void mirror_show_cursor(ScreenMirror& mirror, Terminal& terminal, int row, int col,
                        CursorShape shape);
void mirror_hide_cursor(ScreenMirror& mirror, Terminal& terminal);
// Draws the whole 80x25 model again (after a resize or a continue).
void mirror_repaint(ScreenMirror& mirror, Terminal& terminal, const Screen& screen);
// A cleared terminal that shows only the size notice for `size`, cursor
// hidden; the mirror goes stale.
void mirror_show_notice(ScreenMirror& mirror, Terminal& terminal, TerminalSize size);
// After a resize or a continue: the model drawn again when the terminal's
// size holds it, the notice otherwise.
void mirror_follow_size(ScreenMirror& mirror, Terminal& terminal, const Screen& screen);
// The end of the run: scrolling region reset, cursor shown in the terminal's
// default shape and put back at the output position (row, col); under the
// notice when that is what the terminal shows.
void mirror_finish(ScreenMirror& mirror, Terminal& terminal, int row, int col);

}  // namespace korvale
