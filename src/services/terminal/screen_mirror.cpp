// The screen model drawn on a real terminal. The game's screen is the
// terminal's top-left 80x25 cells whatever the terminal's size: a scrolling
// region of rows 1..24 makes a line end on row 24 scroll the text window and
// leave row 25 alone. A terminal of 80x24 lacks only row 25, which ordinary
// output never writes; a smaller one shows a notice of the size it needs
// instead, and the model is drawn again once the terminal is large enough.
// Characters 32..126 go out as themselves, every other code as its glyph
// (glyphs.h) in UTF-8. Such a glyph has no certain width on every terminal,
// and on a terminal that does not read UTF-8 its continuation bytes are C1
// controls that may move the cursor to another row, so the cursor is
// addressed by row and column after each. Within a run of ordinary
// characters nothing but the characters is written. The control sequences
// are listed at the top of terminal_posix.cpp.
#include "services/terminal/screen_mirror.h"

#include <algorithm>
#include <string>
#include <vector>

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
    // The next character is addressed again by row and column: the glyph
    // may be wider or narrower than a cell, may have wrapped in the last
    // column, and read as C1 controls its bytes may have moved the cursor
    // down (IND, NEL) or opened a control string (SOS, DCS, OSC) that the
    // ESC of the next sequence closes.
    mirror.known = false;
    mirror.row_known = false;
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

bool screen_fits(TerminalSize size) {
  if (size.rows <= 0 || size.cols <= 0) return true;
  return size.rows >= text_window_rows && size.cols >= screen_width;
}

std::string size_notice_text(TerminalSize size) {
  return "KORVALE needs a terminal of at least " + std::to_string(screen_width) + "x" +
         std::to_string(text_window_rows) + "; this one is " + std::to_string(size.cols) + "x" +
         std::to_string(size.rows) + ".";
}

std::vector<std::string> size_notice_rows(TerminalSize size) {
  // Words go onto a row while they fit; a word wider than the terminal is
  // cut at its edge. Rows past the terminal's last are left out.
  const std::string text = size_notice_text(size);
  const std::size_t width = static_cast<std::size_t>(std::max(size.cols, 1));
  const std::size_t height = static_cast<std::size_t>(std::max(size.rows, 1));
  std::vector<std::string> rows;
  std::string row;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (!word.empty()) {
      if (row.empty()) {
        const std::size_t take = std::min(width, word.size());
        row = word.substr(0, take);
        word.erase(0, take);
      } else if (row.size() + 1 + word.size() <= width) {
        row += ' ';
        row += word;
        word.clear();
      }
      if (!word.empty()) {
        rows.push_back(row);
        row.clear();
      }
    }
  }
  if (!row.empty()) rows.push_back(row);
  if (rows.size() > height) rows.resize(height);
  return rows;
}

void mirror_start(ScreenMirror& mirror, Terminal& terminal) {
  // Setting the region homes the cursor.
  terminal.append("\x1b[1;24r\x1b[?25l");
  mirror.known = true;
  mirror.row_known = true;
  mirror.row = 1;
  mirror.col = 1;
  mirror.cursor_visible = false;
  const TerminalSize size = terminal.size();
  if (!screen_fits(size)) mirror_show_notice(mirror, terminal, size);
}

void mirror_put(ScreenMirror& mirror, Terminal& terminal, int row, int col, unsigned char code) {
  if (mirror.stale) return;
  std::string out;
  place(mirror, out, row, col);
  put_at_cursor(mirror, out, col, code);
  terminal.append(out);
}

void mirror_line_end(ScreenMirror& mirror, Terminal& terminal, int from_row, int to_row,
                     bool scrolled) {
  if (mirror.stale) return;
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
  terminal.append(out);
}

void mirror_clear(ScreenMirror& mirror, Terminal& terminal) {
  if (mirror.stale) return;
  std::string out;
  place(mirror, out, 1, 1);
  out += "\x1b[2J";
  terminal.append(out);
}

void mirror_bell(Terminal& terminal) {
  terminal.append("\a");
}

void mirror_show_cursor(ScreenMirror& mirror, Terminal& terminal, int row, int col,
                        CursorShape shape, bool linux_console) {
  if (mirror.stale) {
    // Noted for the repaint.
    mirror.cursor_visible = true;
    mirror.shape = shape;
    return;
  }
  std::string out;
  place(mirror, out, row, col > screen_width ? screen_width : col);
  set_shape(mirror, out, shape, linux_console);
  if (!mirror.cursor_visible) out += "\x1b[?25h";
  mirror.cursor_visible = true;
  if (!out.empty()) terminal.append(out);
}

void mirror_hide_cursor(ScreenMirror& mirror, Terminal& terminal) {
  if (mirror.cursor_visible && !mirror.stale) terminal.append("\x1b[?25l");
  mirror.cursor_visible = false;
}

void mirror_repaint(ScreenMirror& mirror, Terminal& terminal, const Screen& screen) {
  // The terminal may have lost the region (a resize) or the whole screen (a
  // stop): region, blank screen, every row's text without its trailing
  // blanks, then the cursor as it was.
  std::string out = "\x1b[?25l\x1b[1;24r\x1b[2J";
  mirror.stale = false;
  mirror.notice_rows = 0;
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
  terminal.append(out);
}

void mirror_show_notice(ScreenMirror& mirror, Terminal& terminal, TerminalSize size) {
  // The whole screen scrolls again and is blank; each row of the notice is
  // placed by row and column, so nothing wraps or scrolls.
  std::string out = "\x1b[?25l\x1b[r\x1b[2J";
  const std::vector<std::string> rows = size_notice_rows(size);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += "\x1b[";
    append_number(out, static_cast<int>(i) + 1);
    out += 'H';
    out += rows[i];
  }
  terminal.append(out);
  mirror.stale = true;
  mirror.notice_rows = static_cast<int>(rows.size());
  mirror.known = false;
  mirror.row_known = false;
}

void mirror_follow_size(ScreenMirror& mirror, Terminal& terminal, const Screen& screen) {
  const TerminalSize size = terminal.size();
  if (screen_fits(size)) {
    mirror_repaint(mirror, terminal, screen);
  } else {
    mirror_show_notice(mirror, terminal, size);
  }
}

void mirror_finish(ScreenMirror& mirror, Terminal& terminal, int row, int col) {
  // The region reset homes the cursor; it goes back to the output position,
  // or to the start of the row under the notice (a line feed from its last
  // row, which scrolls when the notice fills the terminal).
  std::string out = "\x1b[r";
  mirror.known = true;
  mirror.row_known = true;
  mirror.row = 1;
  mirror.col = 1;
  if (mirror.stale) {
    if (mirror.notice_rows > 1) {
      out += "\x1b[";
      append_number(out, mirror.notice_rows);
      out += 'H';
    }
    out += "\n";
  } else {
    place(mirror, out, row, col > screen_width ? screen_width : col);
  }
  // In short pieces, which need no memory beyond the string's own room: an
  // ending may come from an exhausted heap.
  terminal.append(out);
  if (mirror.shape_set) terminal.append(terminal.is_linux_console() ? "\x1b[?0c" : "\x1b[0 q");
  terminal.append("\x1b[?25h");
  mirror.shape_set = false;
  mirror.cursor_visible = true;
}

}  // namespace korvale
