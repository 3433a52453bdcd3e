// Mirrors the screen model on the real terminal with ECMA-48 control
// sequences: at each present, what changed since the last, in as few bytes
// as it can. Everything here works in fixed storage, straight into the
// terminal's output: an ending, which may repaint or show the size notice,
// needs no memory.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "services/screen/control_sequences.h"
#include "services/screen/screen.h"
#include "services/terminal/terminal.h"

namespace korvale {

// What the real terminal shows, as far as the program knows it, and the
// rule by which it is brought to the model: at each present, the least
// bytes that make the terminal show the model. The program itself never
// reads the terminal back, so it trusts its copy only from a whole repaint
// on, until an event says that something else may have written there.
struct ScreenMirror {
  // The 80x25 cells the terminal shows, as the model holds its cells.
  std::array<std::array<unsigned char, screen_width>, screen_height> shown{};
  // Where the real terminal's cursor is known to stand; known is false after
  // a character of uncertain width, or before anything was placed. col is
  // screen_width + 1 when the last column has just been written and the
  // terminal holds its wrap pending.
  bool known = false;
  int row = 1;
  int col = 1;
  bool cursor_visible = true;
  // The cursor shape last set, if any was.
  bool shape_set = false;
  CursorShape shape = CursorShape::overwrite;
  // The model's count of scrolled rows when the terminal last followed it:
  // how far the text window has moved up since then.
  long scrolled_rows = 0;
  // The model's count of cursor hides when the terminal last followed it.
  long cursor_hides = 0;
  // Whether `shown`, the cursor and the scrolling region are what the
  // terminal holds: from a whole repaint until an event (a stop, a resize, a
  // failed output) says they may not be. A present while it is false draws
  // the whole screen again.
  bool trusted = false;
  // The terminal is too small for the screen and shows the size notice
  // instead, on its first notice_rows rows. Nothing of the model goes out
  // until a repaint.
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

// Start of the run at a terminal: the terminal's dialect noted, then the
// model drawn whole (scrolling region rows 1..24, a blank screen, the
// cursor as the model has it); on a terminal too small for the screen, the
// size notice.
void mirror_start(ScreenMirror& mirror, Terminal& terminal, const Screen& screen);
// Brings the terminal to the model in as few bytes as it can, from what the
// mirror knows it shows; a whole repaint when the mirror cannot trust that.
// Nothing while the size notice shows.
void mirror_present(ScreenMirror& mirror, Terminal& terminal, const Screen& screen);
// Draws the whole 80x25 model again: scrolling region, blank screen, every
// row, the cursor. From then on the mirror trusts what it knows.
void mirror_repaint(ScreenMirror& mirror, Terminal& terminal, const Screen& screen);
// The terminal may no longer show what the mirror knows (its output failed,
// or something else wrote there): the next present draws it whole.
void mirror_distrust(ScreenMirror& mirror);
// A cleared terminal that shows only the size notice for `size`, cursor
// hidden; the mirror goes stale.
void mirror_show_notice(ScreenMirror& mirror, Terminal& terminal, TerminalSize size);
// After a resize or a continue: the model drawn again when the terminal's
// size holds it, the notice otherwise.
void mirror_follow_size(ScreenMirror& mirror, Terminal& terminal, const Screen& screen);
// The end of the run, after a present: scrolling region reset, cursor shown
// in the terminal's default shape and put back at the output position
// (row, col); under the notice when that is what the terminal shows.
void mirror_finish(ScreenMirror& mirror, Terminal& terminal, int row, int col);

}  // namespace korvale
