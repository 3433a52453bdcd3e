// For the tests: the checker of the board's invariants (a zero border, cells
// in -1, 0, +1, counts that add up and match the board), with a name for each
// failure, run after every move of the game tests. The program itself never
// calls it.
#pragma once

#include <string_view>

#include "game/game_state.h"

namespace korvale {

// Why a board breaks the game's invariants.
enum class BoardFault {
  none,
  border_not_empty,   // a border cell holds something other than 0
  bad_cell_value,     // a playing square holds something other than -1, 0, +1
  counts_do_not_add,  // computer_count + human_count != pieces_on_board
  counts_off_board,   // the counts differ from the pieces actually on the board
};

// The first fault of the board and counts, or BoardFault::none.
BoardFault board_fault(const GameState& state);
bool board_is_ok(const GameState& state);
std::string_view fault_name(BoardFault fault);

}  // namespace korvale
