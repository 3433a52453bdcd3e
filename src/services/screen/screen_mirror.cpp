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
// are those of control_sequences.h, in the terminal's dialect.
#include "services/screen/screen_mirror.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "services/charset/digits.h"
#include "services/charset/glyphs.h"
#include "services/screen/control_sequences.h"
#include "services/screen/screen.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

constexpr int phantom_col = screen_width + 1;

// The decimal digits of `n`, a minus sign first when it is negative, into
// `text`; returns how many were written. Room for any int.
constexpr std::size_t longest_decimal = 11;
std::size_t decimal(int n, char* text) {
  if (n >= 0) return write_digits<10>(static_cast<std::uint32_t>(n), text);
  text[0] = '-';
  return 1 + write_digits<10>(0 - static_cast<std::uint32_t>(n), text + 1);
}

void append_number(Terminal& out, int n) {
  std::array<char, longest_decimal> text{};
  out.append(std::string_view(text.data(), decimal(n, text.data())));
}

// The real cursor is known to stand at (row, col).
void know_cursor_at(ScreenMirror& mirror, int row, int col) {
  mirror.known = true;
  mirror.row_known = true;
  mirror.row = row;
  mirror.col = col;
}

// CUP to (row, col), the column left out when it is 1.
void append_cursor_to(Terminal& out, int row, int col) {
  out.append(sequence::introducer);
  append_number(out, row);
  if (col != 1) {
    out.append(sequence::parameter_separator);
    append_number(out, col);
  }
  out.append(sequence::cursor_to_final);
}

// Moves the real cursor to (row, col), col 1..80, in as few bytes as the
// known state allows: nothing when it is there, CR or backspaces or CHA on
// its row, CUP elsewhere.
void move_cursor(ScreenMirror& mirror, Terminal& out, int row, int col) {
  if (mirror.known && mirror.row == row && mirror.col == col) return;
  if (mirror.row_known && mirror.row == row) {
    const int back = mirror.known ? mirror.col - col : 0;
    if (col == 1) {
      out.append('\r');
    } else if (back > 0 && back <= 3 && mirror.col < phantom_col) {
      // A backspace from the pending-wrap state is not the same everywhere.
      for (int i = 0; i < back; ++i) out.append('\b');
    } else {
      out.append(sequence::introducer);
      append_number(out, col);
      out.append(sequence::column_to_final);
    }
  } else if (row == 1 && col == 1) {
    out.append(sequence::cursor_home);
  } else {
    append_cursor_to(out, row, col);
  }
  know_cursor_at(mirror, row, col);
}

// Writes `code` at the cursor, which stands at (row, col).
void put_at_cursor(ScreenMirror& mirror, Terminal& out, int col, unsigned char code) {
  const std::string_view glyph = glyph_utf8(code);
  out.append(glyph);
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

void set_shape(ScreenMirror& mirror, Terminal& out, CursorShape shape) {
  if (mirror.shape_set && mirror.shape == shape) return;
  out.append(sequence::cursor_shape(mirror.dialect, shape));
  mirror.shape_set = true;
  mirror.shape = shape;
}

}  // namespace

bool screen_fits(TerminalSize size) {
  if (size.rows <= 0 || size.cols <= 0) return true;
  return size.rows >= text_window_rows && size.cols >= screen_width;
}

std::string_view SizeNotice::row(int i) const {
  const Row& r = rows[static_cast<std::size_t>(i)];
  return {text.data() + r.from, r.length};
}

SizeNotice size_notice(TerminalSize size) {
  SizeNotice notice;
  const auto add = [&notice](std::string_view part) {
    std::copy(part.begin(), part.end(),
              notice.text.begin() + static_cast<std::ptrdiff_t>(notice.length));
    notice.length += part.size();
  };
  const auto add_number = [&notice](int n) {
    notice.length += decimal(n, notice.text.data() + notice.length);
  };
  add("KORVALE needs a terminal of at least ");
  add_number(screen_width);
  add("x");
  add_number(text_window_rows);
  add("; this one is ");
  add_number(size.cols);
  add("x");
  add_number(size.rows);
  add(".");

  // Words go onto a row while they fit; a word wider than the terminal is
  // cut at its edge. Rows past the terminal's last are left out. The words
  // of the text stand one blank apart, so every row is a piece of it.
  const std::string_view text(notice.text.data(), notice.length);
  const std::size_t width = static_cast<std::size_t>(std::max(size.cols, 1));
  const std::size_t height =
      std::min(static_cast<std::size_t>(std::max(size.rows, 1)), notice.rows.size());
  SizeNotice::Row row{0, 0};
  std::size_t count = 0;
  const auto end_row = [&] {
    if (count < height) notice.rows[count++] = row;
    row = {0, 0};
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::size_t word_from = at;
    std::size_t word_length = end - at;
    at = end + 1;
    while (word_length > 0) {
      if (row.length == 0) {
        const std::size_t take = std::min(width, word_length);
        row = {word_from, take};
        word_from += take;
        word_length -= take;
      } else if (row.length + 1 + word_length <= width) {
        row.length += 1 + word_length;
        word_length = 0;
      }
      if (word_length > 0) end_row();
    }
  }
  if (row.length > 0) end_row();
  notice.row_count = static_cast<int>(count);
  return notice;
}

void mirror_start(ScreenMirror& mirror, Terminal& terminal) {
  mirror.dialect = terminal.dialect();
  // Setting the region homes the cursor.
  terminal.append(sequence::region_text_window);
  terminal.append(sequence::cursor_hidden);
  know_cursor_at(mirror, 1, 1);
  mirror.cursor_visible = false;
  const TerminalSize size = terminal.size();
  if (!screen_fits(size)) mirror_show_notice(mirror, terminal, size);
}

void mirror_put(ScreenMirror& mirror, Terminal& terminal, int row, int col, unsigned char code) {
  if (mirror.stale) return;
  move_cursor(mirror, terminal, row, col);
  put_at_cursor(mirror, terminal, col, code);
}

void mirror_line_end(ScreenMirror& mirror, Terminal& terminal, int from_row, int to_row,
                     bool scrolled) {
  if (mirror.stale) return;
  if (scrolled || to_row == from_row + 1) {
    // CR LF from the row itself; on row 24 the LF scrolls the region.
    if (!(mirror.row_known && mirror.row == from_row)) move_cursor(mirror, terminal, from_row, 1);
    terminal.append(mirror.col == 1 && mirror.known ? "\n" : "\r\n");
  } else {
    move_cursor(mirror, terminal, to_row, 1);
  }
  know_cursor_at(mirror, to_row, 1);
}

void mirror_clear(ScreenMirror& mirror, Terminal& terminal) {
  if (mirror.stale) return;
  move_cursor(mirror, terminal, 1, 1);
  terminal.append(sequence::erase_screen);
}

void mirror_show_cursor(ScreenMirror& mirror, Terminal& terminal, int row, int col,
                        CursorShape shape) {
  if (mirror.stale) {
    // Noted for the repaint.
    mirror.cursor_visible = true;
    mirror.shape = shape;
    return;
  }
  move_cursor(mirror, terminal, row, cursor_column(col));
  set_shape(mirror, terminal, shape);
  if (!mirror.cursor_visible) terminal.append(sequence::cursor_shown);
  mirror.cursor_visible = true;
}

void mirror_hide_cursor(ScreenMirror& mirror, Terminal& terminal) {
  if (mirror.cursor_visible && !mirror.stale) terminal.append(sequence::cursor_hidden);
  mirror.cursor_visible = false;
}

void mirror_repaint(ScreenMirror& mirror, Terminal& terminal, const Screen& screen) {
  // The terminal may have lost the region (a resize) or the whole screen (a
  // stop): region, blank screen, every row's text without its trailing
  // blanks, then the cursor as it was.
  terminal.append(sequence::cursor_hidden);
  terminal.append(sequence::region_text_window);
  terminal.append(sequence::erase_screen);
  mirror.stale = false;
  mirror.notice_rows = 0;
  know_cursor_at(mirror, 1, 1);
  for (int r = 1; r <= screen_height; ++r) {
    const auto& cells = screen.cells[static_cast<std::size_t>(r - 1)];
    int length = screen_width;
    while (length > 0 && cells[static_cast<std::size_t>(length - 1)] == ' ') --length;
    for (int c = 1; c <= length; ++c) {
      move_cursor(mirror, terminal, r, c);
      put_at_cursor(mirror, terminal, c, cells[static_cast<std::size_t>(c - 1)]);
    }
  }
  move_cursor(mirror, terminal, screen.row, cursor_column(screen.col));
  if (mirror.cursor_visible) {
    mirror.shape_set = false;
    set_shape(mirror, terminal, mirror.shape);
    terminal.append(sequence::cursor_shown);
  }
}

void mirror_show_notice(ScreenMirror& mirror, Terminal& terminal, TerminalSize size) {
  // The whole screen scrolls again and is blank; each row of the notice is
  // placed by row and column, so nothing wraps or scrolls.
  terminal.append(sequence::cursor_hidden);
  terminal.append(sequence::region_whole);
  terminal.append(sequence::erase_screen);
  const SizeNotice notice = size_notice(size);
  for (int i = 0; i < notice.row_count; ++i) {
    append_cursor_to(terminal, i + 1, 1);
    terminal.append(notice.row(i));
  }
  mirror.stale = true;
  mirror.notice_rows = notice.row_count;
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
  terminal.append(sequence::region_whole);
  know_cursor_at(mirror, 1, 1);
  if (mirror.stale) {
    if (mirror.notice_rows > 1) append_cursor_to(terminal, mirror.notice_rows, 1);
    terminal.append('\n');
  } else {
    move_cursor(mirror, terminal, row, cursor_column(col));
  }
  if (mirror.shape_set) terminal.append(sequence::default_cursor_shape(mirror.dialect));
  terminal.append(sequence::cursor_shown);
  mirror.shape_set = false;
  mirror.cursor_visible = true;
}

}  // namespace korvale
