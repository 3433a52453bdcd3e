// Mirrors the screen model on the real terminal with ECMA-48 control
// sequences, writing as few bytes as each change needs.
#pragma once

#include <string>

namespace korvale {

class Terminal;
struct Screen;

enum class CursorShape { overwrite, insert };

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
};

// Start of the run at a terminal: scrolling region rows 1..24, cursor hidden.
void mirror_start(ScreenMirror& mirror, Terminal& terminal);
// The character `code` now stands at (row, col).
void mirror_put(ScreenMirror& mirror, Terminal& terminal, int row, int col, unsigned char code);
// A line end from `from_row`; the model is now at (to_row, 1), scrolled if so.
void mirror_line_end(ScreenMirror& mirror, Terminal& terminal, int from_row, int to_row,
                     bool scrolled);
void mirror_clear(ScreenMirror& mirror, Terminal& terminal);
void mirror_bell(Terminal& terminal);
// Shows the cursor at (row, col) (a col past the last column stays on it) in
// the shape of the editing mode; hides it.
void mirror_show_cursor(ScreenMirror& mirror, Terminal& terminal, int row, int col,
                        CursorShape shape, bool linux_console);
void mirror_hide_cursor(ScreenMirror& mirror, Terminal& terminal);
// Draws the whole 80x25 model again (after a resize or a continue).
void mirror_repaint(ScreenMirror& mirror, Terminal& terminal, const Screen& screen);
// The end of the run: scrolling region reset, cursor shown in the terminal's
// default shape and put back at the output position (row, col).
void mirror_finish(ScreenMirror& mirror, Terminal& terminal, int row, int col);

}  // namespace korvale
