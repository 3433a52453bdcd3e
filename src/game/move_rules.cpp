#include "game/move_rules.h"

#include <cstddef>

#include "game/game_state.h"

namespace korvale {

namespace {

// The rules on real rows and columns, each index taken by to_index at the
// access (cell).
void test_adjacent_real(GameState& state) {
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

void scan_direction_real(GameState& state, float row_change, float col_change) {
  float scan_row = state.row + row_change;
  float scan_col = state.col + col_change;
  float run_length = 0;
  if (cell(state, scan_row, scan_col) != state.opponent_piece) return;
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
      return;
    }
    if (seen == 0) return;
  }
}

// The same rules on whole-number indices: the square a whole row and column
// 0..9 (every square the game tests), the steps those of the direction
// tables. The sums of small whole numbers are exact in single precision and
// to_index leaves a whole number as it is, so these walks meet the same
// cells in the same order as the rules on reals, and cell_at refuses the
// same indices. The pieces are read once: only board cells change meanwhile.
void test_adjacent_whole(GameState& state, int r, int c) {
  const float opponent = state.opponent_piece;
  for (int row_change = -1; row_change <= 1; ++row_change) {
    for (int col_change = -1; col_change <= 1; ++col_change) {
      if (cell_at(state, r + row_change, c + col_change) == opponent) {
        state.adjacent_flag = 1;
        return;
      }
    }
  }
  state.adjacent_flag = 0;
}

// Whether row_step and col_step hold the direction tables, as
// fill_fixed_tables leaves them.
bool steps_are_the_directions(const GameState& state) {
  bool same = true;
  for (std::size_t k = 1; k <= 8; ++k) {
    same &= state.row_step[k] == static_cast<float>(direction_row_steps[k]);
    same &= state.col_step[k] == static_cast<float>(direction_col_steps[k]);
  }
  return same;
}

void scan_direction_whole(GameState& state, int r, int c, int row_change, int col_change) {
  const float mover = state.mover_piece;
  int scan_row = r + row_change;
  int scan_col = c + col_change;
  if (cell_at(state, scan_row, scan_col) != state.opponent_piece) return;
  int run_length = 0;
  for (;;) {
    run_length += 1;
    scan_row += row_change;
    scan_col += col_change;
    const float seen = cell_at(state, scan_row, scan_col);
    if (seen == mover) {
      state.flip_count += static_cast<float>(run_length);
      if (state.flip_mode == 1) {
        int flip_row = r;
        int flip_col = c;
        for (int step = 0; step <= run_length; ++step) {
          cell_at(state, flip_row, flip_col) = mover;
          flip_row += row_change;
          flip_col += col_change;
        }
      }
      return;
    }
    if (seen == 0) return;
  }
}

}  // namespace

void test_adjacent(GameState& state) {
  int r = 0;
  int c = 0;
  if (whole_grid_index(state.row, r) && whole_grid_index(state.col, c)) {
    test_adjacent_whole(state, r, c);
  } else {
    test_adjacent_real(state);
  }
}

void count_or_flip(GameState& state) {
  state.flip_count = 0;
  int r = 0;
  int c = 0;
  if (whole_grid_index(state.row, r) && whole_grid_index(state.col, c) &&
      steps_are_the_directions(state)) {
    for (std::size_t k = 1; k <= 8; ++k) {
      scan_direction_whole(state, r, c, direction_row_steps[k], direction_col_steps[k]);
    }
  } else {
    for (std::size_t k = 1; k <= 8; ++k)
      scan_direction_real(state, state.row_step[k], state.col_step[k]);
  }
}

}  // namespace korvale
