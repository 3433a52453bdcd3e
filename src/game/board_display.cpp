#include "game/board_display.h"

#include "game/game_state.h"
#include "services/dialogue/console.h"

namespace korvale {

void show_board(GameState& state, Console& console) {
  print_text(console, "", LineEnd::end);
  print_text(console, "    A B C D E F G H       COMPUTER           HUMAN", LineEnd::end);
  // Row and col run as reals beside the whole indices r and c; both end at
  // 9, one past the last.
  for (int r = 1; r <= 8; ++r) {
    state.row = static_cast<float>(r);
    print_number(console, state.row);
    for (int c = 1; c <= 8; ++c) {
      state.col = static_cast<float>(c);
      print_text(console, " ", LineEnd::stay);
      print_text(console, symbol_of(state, cell_at(state, r, c)), LineEnd::stay);
    }
    state.col = 9;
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
