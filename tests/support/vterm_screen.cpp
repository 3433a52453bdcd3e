/*
 * Feeds a byte stream to libvterm and reads the resulting cells and cursor position back on
 * request. Cursor visibility, blink, shape and bells come the other way, through callbacks that
 * store them in the object's public fields while bytes are processed. Rows and columns count from
 * 1 for callers and from 0 in libvterm; the conversion is made here.
 */
#include "support/vterm_screen.h"

#include <vterm.h>

namespace korvale::testing {

namespace {

// U+2500 takes the three-byte branch and becomes E2 94 80.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  auto* screen = static_cast<VtermScreen*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      // Only a change from hidden to shown counts, so this must come before the field is
      // overwritten. The field starts true: showing a cursor that was never hidden adds nothing.
      if (value->boolean != 0 && !screen->cursor_visible) ++screen->cursor_shown;
      screen->cursor_visible = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORBLINK:
      screen->cursor_blink = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      screen->cursor_shape = value->number;
      break;
    default:
      break;
  }
  // Tells libvterm the property was accepted.
  return 1;
}

int on_bell(void* user) {
  ++static_cast<VtermScreen*>(user)->bells;
  return 1;
}

// The entries are positional, in the order of libvterm's struct. libvterm keeps the pointer, so
// the table has to outlive each screen.
const VTermScreenCallbacks callbacks = {
    nullptr, nullptr, nullptr, on_settermprop, on_bell, nullptr, nullptr, nullptr,
};

}  // namespace

VtermScreen::VtermScreen(int rows, int cols, bool utf8)
    : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)), screen_(vterm_obtain_screen(vt_)) {
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  // Set before the reset so that the properties it sets reach the fields. libvterm keeps `this`,
  // which the deleted copy operations keep from going stale.
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
  // The screen layer belongs to vt_ and is freed with it.
  vterm_free(vt_);
}

void VtermScreen::feed(std::string_view bytes) {
  // libvterm keeps its parser state between calls, so an escape sequence or UTF-8 character may be
  // split over two feeds.
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  vterm_screen_flush_damage(screen_);
}

std::string VtermScreen::row(int r) const {
  std::string text;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide one
    // A cell with no character in it still takes up a column.
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // A cell can hold a base character followed by combining marks.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      append_utf8(text, cell.chars[i]);
    }
  }
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the whole
  // text.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string VtermScreen::dump() const {
  std::string all;
  for (int r = 1; r <= rows_; ++r) {
    // Pads rows 1 to 9 so that the bars line up with those of two-digit rows.
    all += (r < 10 ? " " : "") + std::to_string(r) + "|" + row(r) + "\n";
  }
  all += "cursor " + std::to_string(cursor_row()) + "," + std::to_string(cursor_col()) +
         (cursor_visible ? " shown" : " hidden") + "\n";
  return all;
}

int VtermScreen::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::cursor_col() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace korvale::testing
