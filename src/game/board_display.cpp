#include "game/board_display.h"

#include "game/game_state.h"
#include "services/dialogue/console.h"

namespace korvale {

void show_board(GameState& state, Console& console) {
  print_text(console, "", LineEnd::end);
  print_text(console, "    A B C D E F G H       COMPUTER           HUMAN", LineEnd::end);
  for (state.row = 1; state.row <= 8; state.row += 1) {
    print_number(console, state.row);
    for (state.col = 1; state.col <= 8; state.col += 1) {
      print_text(console, " ", LineEnd::stay);
      print_text(console, symbol_of(state, cell(state, state.row, state.col)), LineEnd::stay);
    }
    if (state.row == 1) {
      tab_to(console, 28);
      print_number(console, state.computer_count);
      tab_to(console, 46);
      print_number(console, state.human_count);
    }
    print_text(console, "", LineEnd::end);
  }
  print_text(console, "", LineEnd::end);
}

}  // namespace korvale
