#include "game/board_display.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "game/game_state.h"
#include "services/dialogue/console.h"

namespace korvale {

void show_board(GameState& state, Console& console) {
  print_text(console, "", LineEnd::end);
  print_text(console, "    A B C D E F G H       COMPUTER           HUMAN", LineEnd::end);
  // Row runs as a real beside the whole index r; row and col end at 9, one
  // past the last.
  for (int r = 1; r <= 8; ++r) {
    state.row = static_cast<float>(r);
    print_number(console, state.row);
    // The squares, a blank and a symbol each, go out as one text: the row
    // starts at column 1 with its number (three characters) and its squares
    // end at column 19, far inside the screen, so that the fit rule moves
    // none of them, taken one by one or together.
    // Nothing reads col while the row's squares are gathered: it is set to
    // where the scan of columns 1 to 8 ends.
    std::array<char, 16> squares;
    squares.fill(' ');
    for (int c = 1; c <= 8; ++c) {
      squares[static_cast<std::size_t>(2 * c - 1)] = symbol_of(state, cell(state, r, c));
    }
    state.col = 9;
    print_text(console, std::string_view(squares.data(), squares.size()), LineEnd::stay);
    if (state.row == 1) {
      tab_to(console, 28);
      print_number(console, state.computer_count);
      tab_to(console, 46);
      print_number(console, state.human_count);
    }
    print_text(console, "", LineEnd::end);
  }
  state.row = 9;
  print_text(console, "", LineEnd::end);
}

}  // namespace korvale
