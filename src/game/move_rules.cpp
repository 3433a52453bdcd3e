#include "game/move_rules.h"

#include <cstddef>

#include "game/game_state.h"

namespace korvale {

void test_adjacent(GameState& state) {
  for (float row_change = -1; row_change <= 1; row_change += 1) {
    for (float col_change = -1; col_change <= 1; col_change += 1) {
      if (cell(state, state.row + row_change, state.col + col_change) == state.opponent_piece) {
        state.adjacent_flag = 1;
        return;
      }
    }
  }
  state.adjacent_flag = 0;
}

void count_or_flip(GameState& state) {
  state.flip_count = 0;
  for (std::size_t k = 1; k <= 8; ++k) {
    const float row_change = state.row_step[k];
    const float col_change = state.col_step[k];
    float scan_row = state.row + row_change;
    float scan_col = state.col + col_change;
    float run_length = 0;
    if (cell(state, scan_row, scan_col) != state.opponent_piece) continue;
    // Walk over the run of opponent pieces; the border's zeros end every
    // walk inside the grid.
    for (;;) {
      run_length += 1;
      scan_row += row_change;
      scan_col += col_change;
      const float seen = cell(state, scan_row, scan_col);
      if (seen == state.mover_piece) {
        state.flip_count += run_length;
        if (state.flip_mode == 1) {
          // The square itself and every flanked piece, going outwards.
          const float flips = run_length;
          float flip_row = state.row;
          float flip_col = state.col;
          for (float step = 0; step <= flips; step += 1) {
            cell(state, flip_row, flip_col) = state.mover_piece;
            flip_row += row_change;
            flip_col += col_change;
          }
        }
        break;
      }
      if (seen == 0) break;
    }
  }
}

}  // namespace korvale
