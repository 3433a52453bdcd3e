// A real terminal emulator (libvterm) for the pseudo-terminal tests: bytes
// the program wrote go in, rows of text, the cursor and its shape come out.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace korvale::testing {

class VtermScreen {
 public:
  // With utf8 false the emulator reads bytes as an 8-bit terminal does:
  // 128..159 are C1 controls, the rest one character each.
  VtermScreen(int rows, int cols, bool utf8 = true);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  // The terminal's new size; what it shows is kept as far as it fits.
  void resize(int rows, int cols);

  // Row r (from 1) as UTF-8, trailing blanks removed.
  std::string row(int r) const;
  // The whole screen, rows joined by '\n', for failure messages.
  std::string dump() const;
  // The cursor, counted from 1.
  int cursor_row() const;
  int cursor_col() const;

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // The terminal properties the program set.
  bool cursor_visible = true;
  bool cursor_blink = true;
  int cursor_shape = 1;  // VTERM_PROP_CURSORSHAPE_*: 1 block, 2 underline, 3 bar
  int bells = 0;
  // How many times the cursor was made visible.
  int cursor_shown = 0;

 private:
  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_;
};

}  // namespace korvale::testing
