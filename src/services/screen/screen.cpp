/*
 * Changes the screen model in place. Text fills cells from the output position, and a full row is
 * ended only when another code arrives, so writing the last column of row 24 does not scroll by
 * itself. Single codes and runs share one path, and so wrap alike.
 */
#include "services/screen/screen.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace korvale {

namespace {

void blank_row(std::array<unsigned char, screen_width>& cells) {
  cells.fill(' ');
}

}  // namespace

Screen::Screen() {
  for (auto& cells_of_row : cells) blank_row(cells_of_row);
}

bool screen_line_end(Screen& screen) {
  screen.col = 1;
  if (screen.row < text_window_rows) {
    ++screen.row;
    return false;
  }
  // The window's last row: rows 1..24 move up by one, row 25 stays.
  std::move(screen.cells.begin() + 1, screen.cells.begin() + text_window_rows,
            screen.cells.begin());
  // Moving the rows up leaves the old text in row 24, so it must be blanked.
  blank_row(screen.cells[text_window_rows - 1]);
  screen.row = text_window_rows;
  ++screen.scrolled_rows;
  return true;
}

bool screen_put(Screen& screen, unsigned char code) {
  const char byte = static_cast<char>(code);
  return screen_put_run(screen, std::string_view(&byte, 1));
}

bool screen_put_run(Screen& screen, std::string_view run) {
  bool scrolled = false;
  while (!run.empty()) {
    // The call stands left of || so that it still runs after an earlier scroll.
    if (at_phantom(screen)) scrolled = screen_line_end(screen) || scrolled;
    // As far as the row goes: the last code put leaves the full-row state.
    const std::size_t room = static_cast<std::size_t>(screen_width + 1 - screen.col);
    // Room is at least 1 here, so each pass consumes something: from column 79, five codes split
    // into 2 and 3.
    const std::string_view piece = run.substr(0, room);
    std::copy(piece.begin(), piece.end(),
              screen.cells[static_cast<std::size_t>(screen.row - 1)].begin() + (screen.col - 1));
    screen.col += static_cast<int>(piece.size());
    run.remove_prefix(piece.size());
  }
  return scrolled;
}

void screen_hide_cursor(Screen& screen) {
  // Hiding an already hidden cursor is not counted again.
  if (screen.cursor_shown) ++screen.cursor_hides;
  screen.cursor_shown = false;
}

void screen_show_cursor(Screen& screen, CursorShape shape) {
  screen.cursor_shown = true;
  screen.cursor_shape = shape;
}

void screen_clear(Screen& screen) {
  // The scroll count and the cursor's visibility and shape survive a clear.
  for (auto& cells_of_row : screen.cells) blank_row(cells_of_row);
  screen.row = 1;
  screen.col = 1;
}

}  // namespace korvale
