// Every control sequence the program writes, in both dialects it knows: the
// screen mirror draws with them, and the POSIX signal handlers give the screen
// back with them. CSI is ESC [.
//   CSI 1;24 r   DECSTBM: scrolling region rows 1..24, so that a line end on
//                row 24 scrolls the text window and row 25 stays (homes the
//                cursor)
//   CSI r        DECSTBM: scrolling region back to the whole screen (homes)
//   CSI r;c H    CUP: cursor to row r, column c (CSI H: to row 1, column 1)
//   CSI c G      CHA: cursor to column c of its row
//   CSI n A/B    CUU, CUD: cursor n rows up, down, its column kept (CSI A,
//                CSI B: one row); only within the scrolling region
//   CSI n C/D    CUF, CUB: cursor n columns right, left (CSI C, CSI D: one)
//   CSI 2 J      ED: blanks the whole screen, the cursor stays
//   CSI K        EL: blanks the cursor's row from the cursor to its end
//   CSI n L      IL: n blank rows inserted at the cursor's row, the rows below
//                moved down within the scrolling region (CSI L: one)
//   CSI ? 25 l   DECTCEM: cursor hidden
//   CSI ? 25 h   DECTCEM: cursor shown
//   CSI 1 SP q   DECSCUSR: blinking block cursor (insert mode)
//   CSI 3 SP q   DECSCUSR: blinking underline cursor (overwrite mode)
//   CSI 0 SP q   DECSCUSR: the terminal's default cursor shape
//   CSI ? 4 c    Linux console cursor size: lower half block (insert mode)
//   CSI ? 2 c    Linux console cursor size: underline (overwrite mode)
//   CSI ? 0 c    Linux console cursor size: its default
//   ESC 7, ESC 8 DECSC, DECRC: save and restore the cursor position (around
//                the scrolling region reset of a signal, which homes it)
//   CAN (24)     abandons a control sequence the signal may have cut short
//   CR, LF, BS   column 1; down a row, scrolling the region on its last row;
//                one column left
//   BEL          the beep
// The Linux console takes no DECSCUSR (it would show the final "q"), so its
// own cursor-size sequence stands in for it there: the one difference between
// the two dialects.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "services/screen/screen.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace sequence {

inline constexpr std::string_view introducer = "\x1b[";  // CSI, before a CUP's or CHA's numbers
inline constexpr char cursor_to_final = 'H';             // CUP
inline constexpr char column_to_final = 'G';             // CHA
inline constexpr char up_final = 'A';                    // CUU
inline constexpr char down_final = 'B';                  // CUD
inline constexpr char forward_final = 'C';               // CUF
inline constexpr char back_final = 'D';                  // CUB
inline constexpr char insert_line_final = 'L';           // IL
inline constexpr char parameter_separator = ';';
inline constexpr std::string_view cursor_home = "\x1b[H";  // CUP to row 1, column 1
inline constexpr std::string_view region_text_window = "\x1b[1;24r";
inline constexpr std::string_view region_whole = "\x1b[r";
inline constexpr std::string_view erase_screen = "\x1b[2J";
inline constexpr std::string_view erase_line_tail = "\x1b[K";
inline constexpr std::string_view cursor_hidden = "\x1b[?25l";
inline constexpr std::string_view cursor_shown = "\x1b[?25h";
inline constexpr std::string_view save_cursor =
    "\x1b"
    "7";
inline constexpr std::string_view restore_cursor =
    "\x1b"
    "8";
inline constexpr std::string_view cancel = "\x18";
inline constexpr std::string_view bell = "\a";
inline constexpr std::string_view fresh_line = "\r\n";

// The cursor in the shape of an editing mode.
constexpr std::string_view cursor_shape(Dialect dialect, CursorShape shape) {
  if (dialect == Dialect::linux_console) {
    return shape == CursorShape::insert ? "\x1b[?4c" : "\x1b[?2c";
  }
  return shape == CursorShape::insert ? "\x1b[1 q" : "\x1b[3 q";
}

// The cursor in the terminal's own default shape.
constexpr std::string_view default_cursor_shape(Dialect dialect) {
  return dialect == Dialect::linux_console ? "\x1b[?0c" : "\x1b[0 q";
}

// A few sequences joined into one text of fixed size, for a single write.
struct Joined {
  std::array<char, 32> bytes{};
  std::size_t length = 0;

  constexpr Joined() = default;
  constexpr Joined(std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
      for (const char byte : part) bytes[length++] = byte;
    }
  }
  constexpr std::string_view text() const { return {bytes.data(), length}; }
};

// The screen as the program found it, as far as the program changes it, in
// one write that needs no knowledge of where the cursor stands (a signal
// handler's): a sequence the signal cut short abandoned, the whole screen
// scrolling again, the cursor kept where it was across that reset (which
// homes it), shown, in its default shape.
constexpr Joined screen_reset(Dialect dialect) {
  return {cancel,         save_cursor,  region_whole,
          restore_cursor, cursor_shown, default_cursor_shape(dialect)};
}

}  // namespace sequence
}  // namespace korvale
