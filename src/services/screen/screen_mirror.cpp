// The screen model drawn on a real terminal. The game's screen is the
// terminal's top-left 80x25 cells whatever the terminal's size: a scrolling
// region of rows 1..24 makes a line end on row 24 scroll the text window and
// leave row 25 alone. A terminal of 80x24 lacks only row 25, which ordinary
// output never writes; a smaller one shows a notice of the size it needs
// instead, and the model is drawn again once the terminal is large enough.
//
// The mirror keeps a copy of what the terminal shows and, at each present,
// writes what differs from the model, choosing by byte count among a few
// ways of getting there: the text window's rows moved first (up by line
// feeds on its last row, as far as the model scrolled or as far as its rows
// show; down by rows inserted at its top), or the whole screen erased
// first, or neither. Each way is one text written by the same routines
// (draw, templated on its sink) into fixed storage, and the shortest is
// sent, so its cost is always that of the bytes sent. The ways are tried in
// the order of their least possible cost, and one whose least possible cost
// is no shorter than a way found is not tried. Within a row only the changed
// cells are written; an unchanged gap between two of them is written
// through when that is shorter than a move; a tail that went blank is
// erased to the end of the row when that is shorter than blanks. The cursor
// goes wherever it must by the shortest of CR, BS, LF, the relative moves,
// CHA and CUP, or by writing again the characters it would pass over. The
// cursor is hidden while a present draws when the model hid it since the
// last (an answer ended), and its shape and visibility are sent only when
// they change.
//
// Characters 32..126 go out as themselves, every other code as its glyph
// (glyphs.h) in UTF-8. Such a glyph has no certain width on every terminal,
// and on a terminal that does not read UTF-8 its continuation bytes are C1
// controls that may move the cursor to another row, so the cursor is
// addressed by row and column after each. The moves keep to what every
// terminal does alike: no backspace or relative move from the pending wrap
// after column 80; a line feed only from column 1, where the terminal's own
// line-end conversion adds nothing; relative moves between rows only inside
// the scrolling region. The control sequences are those of
// control_sequences.h, in the terminal's dialect.
#include "services/screen/screen_mirror.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "services/charset/digits.h"
#include "services/charset/glyphs.h"
#include "services/screen/control_sequences.h"
#include "services/screen/screen.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

constexpr int phantom_col = screen_width + 1;
using Row = std::array<unsigned char, screen_width>;

// The decimal digits of `n`, a minus sign first when it is negative, into
// `text`; returns how many were written. Room for any int.
constexpr std::size_t longest_decimal = 11;
std::size_t decimal(int n, char* text) {
  if (n >= 0) return write_digits<10>(static_cast<std::uint32_t>(n), text);
  text[0] = '-';
  return 1 + write_digits<10>(0 - static_cast<std::uint32_t>(n), text + 1);
}

// Where the output goes: the bytes only counted, or into the terminal.
struct CountingSink {
  std::size_t bytes = 0;
  void put(std::string_view text) { bytes += text.size(); }
  void put(char) { ++bytes; }
};

struct TerminalSink {
  Terminal& terminal;
  void put(std::string_view text) { terminal.append(text); }
  void put(char byte) { terminal.append(byte); }
  // Whether the way being drawn has already lost (see BufferSink).
  bool lost() const { return false; }
};

template <typename Sink>
void put_number(Sink& out, int n) {
  std::array<char, longest_decimal> text{};
  out.put(std::string_view(text.data(), decimal(n, text.data())));
}

// CSI n final, the count left out when it is 1.
template <typename Sink>
void put_count_sequence(Sink& out, int n, char final_byte) {
  out.put(sequence::introducer);
  if (n != 1) put_number(out, n);
  out.put(final_byte);
}

// CUP to (row, col), the column left out when it is 1, both when the target
// is the top left corner.
template <typename Sink>
void put_cursor_to(Sink& out, int row, int col) {
  if (row == 1 && col == 1) {
    out.put(sequence::cursor_home);
    return;
  }
  out.put(sequence::introducer);
  put_number(out, row);
  if (col != 1) {
    out.put(sequence::parameter_separator);
    put_number(out, col);
  }
  out.put(sequence::cursor_to_final);
}

// Where the real cursor stands, as far as it is known.
struct Cursor {
  bool known = false;
  int row = 1;
  int col = 1;
};

Cursor cursor_of(const ScreenMirror& mirror) {
  return {mirror.known, mirror.row, mirror.col};
}

void set_cursor(ScreenMirror& mirror, const Cursor& cursor) {
  mirror.known = cursor.known;
  mirror.row = cursor.row;
  mirror.col = cursor.col;
}

// A code that goes out as one byte, one cell wide on every terminal.
bool plain(unsigned char code) {
  return glyph_utf8(code).size() == 1;
}

bool in_text_window(int row) {
  return row >= 1 && row <= text_window_rows;
}

// The ways of changing rows, and of moving along a row once there.
enum class Vertical : unsigned char { stay, cursor_to, relative, line_feeds, return_line_feeds };
enum class Along : unsigned char {
  none,
  carriage_return,
  backspaces,
  back,
  forward,
  rewrite,
  column,
  return_rewrite,
  return_forward
};
constexpr Vertical verticals[] = {Vertical::stay, Vertical::relative, Vertical::line_feeds,
                                  Vertical::return_line_feeds};
// In the order of preference between ways of the same length: characters
// rather than sequences, so that text stays text.
constexpr Along alongs[] = {Along::none,    Along::carriage_return, Along::backspaces,
                            Along::rewrite, Along::return_rewrite,  Along::back,
                            Along::forward, Along::column,          Along::return_forward};

// The fewest bytes each way can take: a control sequence is CSI and its
// final at least, a count of characters at least one. A way whose fewest
// bytes are no fewer than a way found before is not tried.
constexpr std::size_t least_bytes(Vertical vertical) {
  switch (vertical) {
    case Vertical::stay:
      return 0;
    case Vertical::line_feeds:
      return 1;  // LF
    case Vertical::return_line_feeds:
      return 2;  // CR LF
    case Vertical::relative:
    case Vertical::cursor_to:
      return sequence::introducer.size() + 1;  // CSI A, CSI B, CSI H
  }
  return 0;
}
constexpr std::size_t least_bytes(Along along) {
  switch (along) {
    case Along::none:
      return 0;
    case Along::carriage_return:
    case Along::backspaces:
    case Along::rewrite:
      return 1;  // CR, BS, one character
    case Along::return_rewrite:
      return 2;  // CR and one character
    case Along::back:
    case Along::forward:
    case Along::column:
      return sequence::introducer.size() + 1;  // CSI D, CSI C, CSI G
    case Along::return_forward:
      return 1 + sequence::introducer.size() + 1;  // CR CSI C
  }
  return 0;
}

// The longest a move by CUP can be ("CSI 24;80H"): no way that writes more
// bytes than that is ever the shortest.
constexpr int longest_move = 8;

// Writes again the characters from the cursor up to column `col` of its
// row, as the terminal shows them; false when one of them is not plain, or
// when they are more than any move.
template <typename Sink>
bool rewrite_to(Sink& out, Cursor& cursor, const Row& shown, int col) {
  if (col - cursor.col > longest_move) return false;
  for (int c = cursor.col; c < col; ++c) {
    if (!plain(shown[static_cast<std::size_t>(c - 1)])) return false;
  }
  for (int c = cursor.col; c < col; ++c) {
    out.put(glyph_utf8(shown[static_cast<std::size_t>(c - 1)]));
  }
  cursor.col = col;
  return true;
}

// Moves the cursor from where it is to row `row` one way (not by CUP);
// false when that way does not get there from the cursor's state, in which
// case what went into `out` does not count.
template <typename Sink>
bool move_to_row(Sink& out, Cursor& cursor, int row, Vertical vertical) {
  if (!cursor.known) return false;
  const bool pending_wrap = cursor.col == phantom_col;
  switch (vertical) {
    case Vertical::stay:
      if (cursor.row != row) return false;
      break;
    case Vertical::relative:
      if (cursor.row == row || pending_wrap || !in_text_window(cursor.row) || !in_text_window(row))
        return false;
      put_count_sequence(out, row > cursor.row ? row - cursor.row : cursor.row - row,
                         row > cursor.row ? sequence::down_final : sequence::up_final);
      break;
    case Vertical::line_feeds:
    case Vertical::return_line_feeds:
      if (row <= cursor.row || row - cursor.row > longest_move || !in_text_window(row))
        return false;
      if (vertical == Vertical::return_line_feeds) {
        out.put('\r');
        cursor.col = 1;
      } else if (cursor.col != 1) {
        return false;
      }
      for (int r = cursor.row; r < row; ++r) out.put('\n');
      break;
    case Vertical::cursor_to:
      return false;
  }
  cursor.row = row;
  return true;
}

// Moves the cursor along its row to column `col`, 1..80, one way; false as
// for move_to_row. `shown` is the row as the terminal shows it.
template <typename Sink>
bool move_along(Sink& out, Cursor& cursor, const Row& shown, int col, Along along) {
  const bool wrap_now = cursor.col == phantom_col;
  switch (along) {
    case Along::none:
      if (cursor.col != col) return false;
      break;
    case Along::carriage_return:
      if (col != 1) return false;
      out.put('\r');
      break;
    case Along::backspaces:
      if (wrap_now || col >= cursor.col || cursor.col - col > longest_move) return false;
      for (int c = col; c < cursor.col; ++c) out.put('\b');
      break;
    case Along::back:
      if (wrap_now || col >= cursor.col) return false;
      put_count_sequence(out, cursor.col - col, sequence::back_final);
      break;
    case Along::forward:
      if (wrap_now || col <= cursor.col) return false;
      put_count_sequence(out, col - cursor.col, sequence::forward_final);
      break;
    case Along::rewrite:
      if (wrap_now || col <= cursor.col || !rewrite_to(out, cursor, shown, col)) return false;
      break;
    case Along::column:
      put_count_sequence(out, col, sequence::column_to_final);
      break;
    case Along::return_rewrite:
    case Along::return_forward:
      if (col <= 1) return false;
      out.put('\r');
      cursor.col = 1;
      if (along == Along::return_forward) {
        put_count_sequence(out, col - 1, sequence::forward_final);
      } else if (!rewrite_to(out, cursor, shown, col)) {
        return false;
      }
      break;
  }
  cursor.col = col;
  return true;
}

// Moves the cursor from where it is to (row, col), col 1..80, one way: by
// CUP, or to the row and then along it; false when that way does not get
// there from the cursor's state.
template <typename Sink>
bool move_one_way(Sink& out, Cursor& cursor, const Row& shown, int row, int col, Vertical vertical,
                  Along along) {
  if (vertical == Vertical::cursor_to) {
    put_cursor_to(out, row, col);
    cursor = {true, row, col};
    return true;
  }
  return move_to_row(out, cursor, row, vertical) && move_along(out, cursor, shown, col, along);
}

// Moves the cursor to (row, col), col 1..80, the shortest way there is:
// nothing when it stands there already. Each way to the row is formed once,
// and the ways along it tried from where it leaves the cursor.
template <typename Sink>
void move_cursor(Sink& out, Cursor& cursor, const Row& shown, int row, int col) {
  if (cursor.known && cursor.row == row && cursor.col == col) return;
  Vertical best_vertical = Vertical::cursor_to;
  Along best_along = Along::none;
  CountingSink best;
  Cursor trial = cursor;
  move_one_way(best, trial, shown, row, col, best_vertical, best_along);
  for (const Vertical vertical : verticals) {
    if ((vertical == Vertical::stay) != (cursor.known && cursor.row == row)) continue;
    if (least_bytes(vertical) >= best.bytes) continue;
    CountingSink to_row;
    Cursor on_row = cursor;
    if (!move_to_row(to_row, on_row, row, vertical) || to_row.bytes >= best.bytes) continue;
    for (const Along along : alongs) {
      if (to_row.bytes + least_bytes(along) >= best.bytes) continue;
      CountingSink cost = to_row;
      trial = on_row;
      if (move_along(cost, trial, shown, col, along) && cost.bytes < best.bytes) {
        best = cost;
        best_vertical = vertical;
        best_along = along;
      }
    }
  }
  move_one_way(out, cursor, shown, row, col, best_vertical, best_along);
}

// Writes `code` at the cursor, which stands in column `col` of `shown`.
template <typename Sink>
void put_cell(Sink& out, Cursor& cursor, Row& shown, int col, unsigned char code) {
  const std::string_view glyph = glyph_utf8(code);
  out.put(glyph);
  shown[static_cast<std::size_t>(col - 1)] = code;
  if (glyph.size() == 1) {
    cursor.col = col + 1;
  } else {
    // The next character is addressed again by row and column: the glyph
    // may be wider or narrower than a cell, may have wrapped in the last
    // column, and read as C1 controls its bytes may have moved the cursor
    // down (IND, NEL) or opened a control string (SOS, DCS, OSC) that the
    // ESC of the next sequence closes.
    cursor.known = false;
  }
}

// How many cells after a glyph are written again, whatever they hold: a
// terminal that reads the glyph's UTF-8 as 8-bit characters may show one
// of its continuation bytes in the next cell (or, from column 80, in the
// next row's first). It shows no more than one: a glyph of three bytes
// here is below U+2800, so its second byte is a C1 control.
constexpr int glyph_spill = 1;

// Brings columns `from` to `to` of row `row` on the terminal from `shown`
// to `wanted`: the changed cells left to right, and the first `forced`
// cells of the row whatever they hold. Returns `forced` as the glyphs
// written leave it (it may reach past the row's end).
template <typename Sink>
int draw_cells(Sink& out, Cursor& cursor, Row& shown, const Row& wanted, int row, int forced,
               int from, int to) {
  for (int c = from; c <= to; ++c) {
    const unsigned char code = wanted[static_cast<std::size_t>(c - 1)];
    if (c > forced && shown[static_cast<std::size_t>(c - 1)] == code) continue;
    move_cursor(out, cursor, shown, row, c);
    put_cell(out, cursor, shown, c, code);
    if (!plain(code)) forced = std::max(forced, c + glyph_spill);
  }
  return forced;
}

// The row erased from column `from` to its end.
template <typename Sink>
void erase_tail(Sink& out, Cursor& cursor, Row& shown, int row, int from) {
  move_cursor(out, cursor, shown, row, from);
  out.put(sequence::erase_line_tail);
  std::fill(shown.begin() + from - 1, shown.end(), static_cast<unsigned char>(' '));
}

// A row of blanks.
constexpr Row blank_row = [] {
  Row row{};
  row.fill(' ');
  return row;
}();

// The column where the row's blank tail begins, screen_width + 1 when its
// last cell is not blank; its blanks compared eight at a time.
int blank_tail(const Row& row) {
  constexpr std::uint64_t blanks = 0x2020202020202020u;
  static_assert(' ' == 0x20);
  std::size_t end = screen_width;
  for (; end >= sizeof blanks; end -= sizeof blanks) {
    std::uint64_t word = 0;
    std::memcpy(&word, row.data() + end - sizeof blanks, sizeof word);
    if (word != blanks) break;
  }
  while (end > 0 && row[end - 1] == ' ') --end;
  return static_cast<int>(end) + 1;
}

// Brings row `row` of the terminal from `shown` to `wanted` the shorter
// way: where the row's tail went blank, the cells before it are drawn, then
// the tail either erased to the end of the row or its blanks written. A
// glyph near the end of the row forces the next row's first cells to be
// written again: returns how many.
template <typename Sink>
int bring_row(Sink& out, Cursor& cursor, Row& shown, const Row& wanted, int row, int forced) {
  if (forced == 0 && shown == wanted) return 0;
  const int blank_from = blank_tail(wanted);
  // The erase starts at the first cell of the blank tail that is not blank
  // on the terminal.
  int erase_from = blank_from;
  while (erase_from <= screen_width && shown[static_cast<std::size_t>(erase_from - 1)] == ' ')
    ++erase_from;
  if (erase_from > screen_width) {
    forced = draw_cells(out, cursor, shown, wanted, row, forced, 1, screen_width);
    return std::max(0, forced - screen_width);
  }
  // The cells before the tail are the same either way; the tail's blanks
  // are plain, so neither way forces anything on the next row.
  forced = draw_cells(out, cursor, shown, wanted, row, forced, 1, erase_from - 1);
  CountingSink with_erase;
  Cursor trial = cursor;
  Row trial_row = shown;
  erase_tail(with_erase, trial, trial_row, row, erase_from);
  // Writing the blanks takes a byte at least for each cell of the tail that
  // is not blank on the terminal (and each forced one): when the erase is
  // shorter than that, it is the shorter way without trying the other.
  std::size_t least_with_blanks = 0;
  for (int c = erase_from; c <= screen_width; ++c) {
    if (c <= forced || shown[static_cast<std::size_t>(c - 1)] != ' ') ++least_with_blanks;
  }
  bool erase = with_erase.bytes < least_with_blanks;
  if (!erase) {
    CountingSink with_blanks;
    trial = cursor;
    trial_row = shown;
    draw_cells(with_blanks, trial, trial_row, wanted, row, forced, erase_from, screen_width);
    erase = with_erase.bytes < with_blanks.bytes;
  }
  if (erase) {
    erase_tail(out, cursor, shown, row, erase_from);
  } else {
    draw_cells(out, cursor, shown, wanted, row, forced, erase_from, screen_width);
  }
  return 0;
}

// How a present begins before the rows are drawn: nothing, the text window
// scrolled up by `scroll` rows (1..23), or down by -scroll rows (blank rows
// inserted at its top), or the whole screen erased.
struct Opening {
  int scroll = 0;
  bool erase = false;
};

// The terminal brought from what `mirror` knows to `screen`, beginning with
// `opening`; `mirror` then knows what the terminal shows.
template <typename Sink>
void draw(Sink& out, ScreenMirror& mirror, const Screen& screen, Opening opening) {
  if (mirror.cursor_visible &&
      (!screen.cursor_shown || screen.cursor_hides != mirror.cursor_hides)) {
    out.put(sequence::cursor_hidden);
    mirror.cursor_visible = false;
  }
  mirror.cursor_hides = screen.cursor_hides;
  Cursor cursor = cursor_of(mirror);
  if (opening.scroll > 0) {
    // Line feeds from the window's last row move its rows up.
    const int by = opening.scroll;
    move_cursor(out, cursor, mirror.shown[text_window_rows - 1], text_window_rows, 1);
    for (int i = 0; i < by; ++i) out.put('\n');
    std::move(mirror.shown.begin() + by, mirror.shown.begin() + text_window_rows,
              mirror.shown.begin());
    for (int r = text_window_rows - by; r < text_window_rows; ++r)
      mirror.shown[static_cast<std::size_t>(r)].fill(' ');
  } else if (opening.scroll < 0) {
    // Rows inserted at the window's top move its rows down; those pushed
    // past row 24 are lost, row 25 stays.
    const int by = -opening.scroll;
    move_cursor(out, cursor, mirror.shown[0], 1, 1);
    put_count_sequence(out, by, sequence::insert_line_final);
    std::move_backward(mirror.shown.begin(), mirror.shown.begin() + text_window_rows - by,
                       mirror.shown.begin() + text_window_rows);
    for (int r = 0; r < by; ++r) mirror.shown[static_cast<std::size_t>(r)].fill(' ');
  } else if (opening.erase) {
    out.put(sequence::erase_screen);
    for (Row& r : mirror.shown) r.fill(' ');
  }
  mirror.scrolled_rows = screen.scrolled_rows;
  int forced = 0;
  for (int r = 1; r <= screen_height; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    forced = bring_row(out, cursor, mirror.shown[i], screen.cells[i], r, forced);
    // A way already as long as a shorter one found before is dropped
    // unfinished.
    if (out.lost()) return;
  }
  // The cursor at the output position; a hidden one may stay in the
  // pending wrap that stands for the full-row state.
  const int col = cursor_column(screen.col);
  const bool at_full_row =
      cursor.known && cursor.row == screen.row && cursor.col == phantom_col && at_phantom(screen);
  if (screen.cursor_shown || !at_full_row) {
    move_cursor(out, cursor, mirror.shown[static_cast<std::size_t>(screen.row - 1)], screen.row,
                col);
  }
  set_cursor(mirror, cursor);
  if (screen.cursor_shown) {
    if (!mirror.shape_set || mirror.shape != screen.cursor_shape) {
      out.put(sequence::cursor_shape(mirror.dialect, screen.cursor_shape));
      mirror.shape_set = true;
      mirror.shape = screen.cursor_shape;
    }
    if (!mirror.cursor_visible) out.put(sequence::cursor_shown);
    mirror.cursor_visible = true;
  }
}

// A row's cells folded into one number: equal rows fold alike, and rows
// that differ nearly never do, so that comparing the numbers first spares
// most comparisons of whole rows.
std::uint64_t row_key(const Row& row) {
  std::uint64_t key = 0xcbf29ce484222325u;
  for (std::size_t at = 0; at < row.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, row.data() + at, sizeof word);
    key = (key ^ word) * 0x100000001b3u;
  }
  return key;
}

// How far the text window's rows stand higher in the model than on the
// terminal (lower when negative): the move by which most of the rows that
// are not blank match, 0 when none does.
int rows_moved(const ScreenMirror& mirror, const Screen& screen) {
  static_assert(screen_width % sizeof(std::uint64_t) == 0);
  std::array<std::uint64_t, text_window_rows> shown_keys{};
  for (std::size_t r = 0; r < text_window_rows; ++r) shown_keys[r] = row_key(mirror.shown[r]);
  // matches[by + text_window_rows - 1]: the rows that match moved by `by`.
  std::array<int, 2 * text_window_rows - 1> matches{};
  for (std::size_t wanted = 0; wanted < text_window_rows; ++wanted) {
    const Row& row = screen.cells[wanted];
    if (row == blank_row) continue;
    const std::uint64_t key = row_key(row);
    for (std::size_t shown = 0; shown < text_window_rows; ++shown) {
      if (shown != wanted && shown_keys[shown] == key && row == mirror.shown[shown])
        ++matches[shown + text_window_rows - 1 - wanted];
    }
  }
  // Of moves that match as many rows, the least.
  int best = 0;
  int best_matches = 0;
  for (int by = 1 - text_window_rows; by < text_window_rows; ++by) {
    const int count = matches[static_cast<std::size_t>(by + text_window_rows - 1)];
    if (count > best_matches) {
      best = by;
      best_matches = count;
    }
  }
  return best;
}

// How many of the cells from..to - 1 (counted from 0) differ between two
// rows, eight at a time where it can.
std::size_t cells_differing(const Row& a, const Row& b, std::size_t from, std::size_t to) {
  constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fu;
  constexpr std::uint64_t high = 0x8080808080808080u;
  constexpr std::uint64_t ones = 0x0101010101010101u;
  std::size_t count = 0;
  std::size_t at = from;
  for (; at < to && at % sizeof(std::uint64_t) != 0; ++at) count += a[at] != b[at] ? 1 : 0;
  for (; at + sizeof(std::uint64_t) <= to; at += sizeof(std::uint64_t)) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a.data() + at, sizeof x);
    std::memcpy(&y, b.data() + at, sizeof y);
    const std::uint64_t d = x ^ y;
    // The top bit of each byte of d that is not zero, then those bits added.
    const std::uint64_t nonzero = (((d & low7) + low7) | d) & high;
    count += static_cast<std::size_t>(((nonzero >> 7) * ones) >> 56);
  }
  for (; at < to; ++at) count += a[at] != b[at] ? 1 : 0;
  return count;
}

// At least how many bytes a present beginning with `opening` writes: its
// opening's fewest (the erase, a line feed or an insert, nothing), then one
// for each cell it must write, where a row's tail that went blank counts no
// more than its erase (bring_row writes every changed cell before that
// tail).
std::size_t least_cost(const ScreenMirror& mirror, const Screen& screen, Opening opening) {
  std::size_t least = opening.erase ? sequence::erase_screen.size() : opening.scroll != 0 ? 1 : 0;
  for (int r = 0; r < screen_height; ++r) {
    const Row& wanted = screen.cells[static_cast<std::size_t>(r)];
    const int from = r + opening.scroll;
    const bool shifted = opening.scroll != 0 && r < text_window_rows;
    const Row& shown = opening.erase || (shifted && (from < 0 || from >= text_window_rows))
                           ? blank_row
                           : mirror.shown[static_cast<std::size_t>(shifted ? from : r)];
    if (shown == wanted) continue;
    const auto blank_from = static_cast<std::size_t>(blank_tail(wanted) - 1);
    least += cells_differing(shown, wanted, 0, blank_from) +
             std::min(cells_differing(shown, wanted, blank_from, screen_width),
                      sequence::erase_line_tail.size());
  }
  return least;
}

// The bytes of a present formed in fixed storage before it is chosen,
// counted on past the room there is.
struct BufferSink {
  std::array<char, 2048> bytes;  // the first length of them written
  std::size_t length = 0;
  // A glyph or a control sequence: a few bytes, copied one at a time.
  void put(std::string_view text) {
    for (const char byte : text) put(byte);
  }
  void put(char byte) {
    if (length < bytes.size()) bytes[length] = byte;
    ++length;
  }
  bool whole() const { return length <= bytes.size(); }
  // A way of presenting is drawn only while it may still be the shortest:
  // once it is as long as `shortest`, the length of a way found before,
  // it has lost and is left unfinished.
  std::size_t shortest = SIZE_MAX;
  bool lost() const { return length >= shortest; }
  std::string_view text() const { return {bytes.data(), length}; }
};

// One way of presenting: how it begins, its place in the order of
// preference between ways as long, the mirror after it, its bytes.
struct Trial {
  ScreenMirror mirror;
  BufferSink out;
  Opening opening;
  int preference = 0;
};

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

void mirror_start(ScreenMirror& mirror, Terminal& terminal, const Screen& screen) {
  mirror.dialect = terminal.dialect();
  mirror_follow_size(mirror, terminal, screen);
}

void mirror_present(ScreenMirror& mirror, Terminal& terminal, const Screen& screen) {
  if (mirror.stale) return;
  if (!mirror.trusted) {
    mirror_repaint(mirror, terminal, screen);
    return;
  }
  // Each way is drawn on a copy of the mirror into fixed storage, and the
  // shortest goes out, its copy becoming the mirror. Of ways as long, the
  // first of these wins: no opening, the model's scroll, the move its rows
  // show (text drawn again after a clear a row higher or lower than
  // before), the erase. The ways are drawn in the order of their fewest
  // possible bytes, and each only while it may still win.
  struct Way {
    Opening opening;
    int preference = 0;
    std::size_t least = 0;
  };
  std::array<Trial, 2> trials;
  Trial* best = nullptr;
  const auto consider = [&](const Way& way) {
    Trial& trial = best == trials.data() ? trials[1] : trials[0];
    trial.out.shortest = SIZE_MAX;
    if (best != nullptr) {
      trial.out.shortest = best->out.length + (way.preference < best->preference ? 1 : 0);
      if (way.least >= trial.out.shortest) return;
    }
    trial.mirror = mirror;
    trial.out.length = 0;
    trial.opening = way.opening;
    trial.preference = way.preference;
    draw(trial.out, trial.mirror, screen, way.opening);
    if (!trial.out.lost()) best = &trial;
  };
  const auto way = [&](Opening opening, int preference) {
    return Way{opening, preference, least_cost(mirror, screen, opening)};
  };
  std::array<Way, 4> ways{way({}, 0)};
  std::size_t count = 1;
  // Every other way writes a byte at least (a line feed, an erase), so none
  // beats no opening when that writes one byte or none: no opening is drawn
  // first when it may, and alone when it does.
  if (ways[0].least <= 1) {
    consider(ways[0]);
    count = 0;
  }
  if (best == nullptr || best->out.length > 1) {
    const long scrolled = screen.scrolled_rows - mirror.scrolled_rows;
    if (scrolled > 0 && scrolled < text_window_rows)
      ways[count++] = way({static_cast<int>(scrolled), false}, 1);
    const int moved = rows_moved(mirror, screen);
    if (moved != 0 && moved != scrolled) ways[count++] = way({moved, false}, 2);
    ways[count++] = way({0, true}, 3);
    std::sort(ways.begin(), ways.begin() + static_cast<std::ptrdiff_t>(count),
              [](const Way& a, const Way& b) {
                return a.least != b.least ? a.least < b.least : a.preference < b.preference;
              });
    for (std::size_t i = 0; i < count; ++i) consider(ways[i]);
  }
  if (best->out.whole()) {
    terminal.append(best->out.text());
    mirror = best->mirror;
  } else {
    TerminalSink out{terminal};
    draw(out, mirror, screen, best->opening);
  }
}

void mirror_repaint(ScreenMirror& mirror, Terminal& terminal, const Screen& screen) {
  // The terminal may have lost the region (a resize) or the whole screen (a
  // stop): region, blank screen, every row's changes from blank, then the
  // cursor as the model has it.
  TerminalSink out{terminal};
  out.put(sequence::cursor_hidden);
  out.put(sequence::region_text_window);
  out.put(sequence::erase_screen);
  mirror.stale = false;
  mirror.notice_rows = 0;
  mirror.trusted = true;
  // Setting the region homes the cursor.
  set_cursor(mirror, {true, 1, 1});
  mirror.cursor_visible = false;
  mirror.shape_set = false;
  for (Row& r : mirror.shown) r.fill(' ');
  draw(out, mirror, screen, Opening{});
}

void mirror_distrust(ScreenMirror& mirror) {
  mirror.trusted = false;
}

void mirror_show_notice(ScreenMirror& mirror, Terminal& terminal, TerminalSize size) {
  // The whole screen scrolls again and is blank; each row of the notice is
  // placed by row and column, so nothing wraps or scrolls.
  terminal.append(sequence::cursor_hidden);
  terminal.append(sequence::region_whole);
  terminal.append(sequence::erase_screen);
  const SizeNotice notice = size_notice(size);
  for (int i = 0; i < notice.row_count; ++i) {
    TerminalSink out{terminal};
    put_cursor_to(out, i + 1, 1);
    terminal.append(notice.row(i));
  }
  mirror.stale = true;
  mirror.trusted = false;
  mirror.notice_rows = notice.row_count;
  mirror.known = false;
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
  TerminalSink out{terminal};
  out.put(sequence::region_whole);
  Cursor cursor{true, 1, 1};
  if (mirror.stale) {
    if (mirror.notice_rows > 1) put_cursor_to(out, mirror.notice_rows, 1);
    out.put('\n');
  } else {
    move_cursor(out, cursor, mirror.shown[static_cast<std::size_t>(row - 1)], row,
                cursor_column(col));
  }
  set_cursor(mirror, cursor);
  if (mirror.shape_set) terminal.append(sequence::default_cursor_shape(mirror.dialect));
  terminal.append(sequence::cursor_shown);
  mirror.shape_set = false;
  mirror.cursor_visible = true;
}

}  // namespace korvale
