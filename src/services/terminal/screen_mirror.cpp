// The screen model drawn on a real terminal. The game's screen is the
// terminal's top-left 80x25 cells whatever the terminal's size: a scrolling
// region of rows 1..24 makes a line end on row 24 scroll the text window and
// leave row 25 alone. Characters 32..126 go out as themselves, every other
// code as its glyph (glyphs.h) in UTF-8; such glyphs have no certain width on
// every terminal, so the cursor is addressed again after each. Within a run
// of ordinary characters nothing but the characters is written. The control
// sequences are listed at the top of terminal_posix.cpp.
#include "services/terminal/screen_mirror.h"

#include <string>

#include "services/terminal/glyphs.h"
#include "services/terminal/screen.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

constexpr int phantom_col = screen_width + 1;

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

// Moves the real cursor to (row, col), col 1..80, in as few bytes as the
// known state allows: nothing when it is there, CR or backspaces or CHA on
// its row, CUP elsewhere.
void place(ScreenMirror& mirror, std::string& out, int row, int col) {
  if (mirror.known && mirror.row == row && mirror.col == col) return;
  if (mirror.row_known && mirror.row == row) {
    const int back = mirror.known ? mirror.col - col : 0;
    if (col == 1) {
      out += '\r';
    } else if (back > 0 && back <= 3 && mirror.col < phantom_col) {
      // A backspace from the pending-wrap state is not the same everywhere.
      out.append(static_cast<std::size_t>(back), '\b');
    } else {
      out += "\x1b[";
      append_number(out, col);
      out += 'G';
    }
  } else {
    out += "\x1b[";
    if (row != 1 || col != 1) append_number(out, row);
    if (col != 1) {
      out += ';';
      append_number(out, col);
    }
    out += 'H';
  }
  mirror.known = true;
  mirror.row_known = true;
  mirror.row = row;
  mirror.col = col;
}

// Writes `code` at the cursor, which stands at (row, col).
void put_at_cursor(ScreenMirror& mirror, std::string& out, int col, unsigned char code) {
  const std::string_view glyph = glyph_utf8(code);
  out += glyph;
  if (glyph.size() == 1) {
    mirror.col = col + 1;
  } else {
    // The next character is addressed again; a glyph in the last column may
    // even have wrapped.
    mirror.known = false;
    mirror.row_known = col < screen_width;
  }
}

void set_shape(ScreenMirror& mirror, std::string& out, CursorShape shape, bool linux_console) {
  if (mirror.shape_set && mirror.shape == shape) return;
  if (linux_console) {
    out += shape == CursorShape::insert ? "\x1b[?4c" : "\x1b[?2c";
  } else {
    out += shape == CursorShape::insert ? "\x1b[1 q" : "\x1b[3 q";
  }
  mirror.shape_set = true;
  mirror.shape = shape;
}

}  // namespace

void mirror_start(ScreenMirror& mirror, Terminal& terminal) {
  // Setting the region homes the cursor.
  terminal.write("\x1b[1;24r\x1b[?25l");
  mirror.known = true;
  mirror.row_known = true;
  mirror.row = 1;
  mirror.col = 1;
  mirror.cursor_visible = false;
}

void mirror_put(ScreenMirror& mirror, Terminal& terminal, int row, int col, unsigned char code) {
  std::string out;
  place(mirror, out, row, col);
  put_at_cursor(mirror, out, col, code);
  terminal.write(out);
}

void mirror_line_end(ScreenMirror& mirror, Terminal& terminal, int from_row, int to_row,
                     bool scrolled) {
  std::string out;
  if (scrolled || to_row == from_row + 1) {
    // CR LF from the row itself; on row 24 the LF scrolls the region.
    if (!(mirror.row_known && mirror.row == from_row)) place(mirror, out, from_row, 1);
    out += mirror.col == 1 && mirror.known ? "\n" : "\r\n";
  } else {
    place(mirror, out, to_row, 1);
  }
  mirror.known = true;
  mirror.row_known = true;
  mirror.row = to_row;
  mirror.col = 1;
  terminal.write(out);
}

void mirror_clear(ScreenMirror& mirror, Terminal& terminal) {
  std::string out;
  place(mirror, out, 1, 1);
  out += "\x1b[2J";
  terminal.write(out);
}

void mirror_bell(Terminal& terminal) {
  terminal.write("\a");
}

void mirror_show_cursor(ScreenMirror& mirror, Terminal& terminal, int row, int col,
                        CursorShape shape, bool linux_console) {
  std::string out;
  place(mirror, out, row, col > screen_width ? screen_width : col);
  set_shape(mirror, out, shape, linux_console);
  if (!mirror.cursor_visible) out += "\x1b[?25h";
  mirror.cursor_visible = true;
  if (!out.empty()) terminal.write(out);
}

void mirror_hide_cursor(ScreenMirror& mirror, Terminal& terminal) {
  if (mirror.cursor_visible) terminal.write("\x1b[?25l");
  mirror.cursor_visible = false;
}

void mirror_repaint(ScreenMirror& mirror, Terminal& terminal, const Screen& screen) {
  // The terminal may have lost the region (a resize) or the whole screen (a
  // stop): region, blank screen, every row's text without its trailing
  // blanks, then the cursor as it was.
  std::string out = "\x1b[?25l\x1b[1;24r\x1b[2J";
  mirror.known = true;
  mirror.row_known = true;
  mirror.row = 1;
  mirror.col = 1;
  for (int r = 1; r <= screen_height; ++r) {
    const auto& cells = screen.cells[static_cast<std::size_t>(r - 1)];
    int length = screen_width;
    while (length > 0 && cells[static_cast<std::size_t>(length - 1)] == ' ') --length;
    for (int c = 1; c <= length; ++c) {
      place(mirror, out, r, c);
      put_at_cursor(mirror, out, c, cells[static_cast<std::size_t>(c - 1)]);
    }
  }
  const int col = screen.col > screen_width ? screen_width : screen.col;
  place(mirror, out, screen.row, col);
  if (mirror.cursor_visible) {
    mirror.shape_set = false;
    set_shape(mirror, out, mirror.shape, terminal.is_linux_console());
    out += "\x1b[?25h";
  }
  terminal.write(out);
}

void mirror_finish(ScreenMirror& mirror, Terminal& terminal, int row, int col) {
  // The region reset homes the cursor; it goes back to the output position.
  std::string out = "\x1b[r";
  mirror.known = true;
  mirror.row_known = true;
  mirror.row = 1;
  mirror.col = 1;
  place(mirror, out, row, col > screen_width ? screen_width : col);
  // In short pieces, which need no memory beyond the string's own room: an
  // ending may come from an exhausted heap.
  terminal.write(out);
  if (mirror.shape_set) terminal.write(terminal.is_linux_console() ? "\x1b[?0c" : "\x1b[0 q");
  terminal.write("\x1b[?25h");
  mirror.shape_set = false;
  mirror.cursor_visible = true;
}

}  // namespace korvale
