#include "game/move_rules.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "game/game_state.h"
#include "services/numeric/bit_cast.h"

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
// (every square the game tests), the steps those of the direction tables.
// The sums of small whole numbers are exact in single precision and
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
// fill_fixed_tables leaves them: the same bits, entries 1 to 8 (a -0 in
// place of a 0 counts as other steps, which the rules on reals take).
bool steps_are_the_directions(const GameState& state) {
  std::uint32_t differ = 0;
  for (std::size_t k = 1; k <= 8; ++k) {
    differ |= std::bit_cast<std::uint32_t>(state.row_step[k]) ^
              std::bit_cast<std::uint32_t>(static_cast<float>(direction_row_steps[k]));
    differ |= std::bit_cast<std::uint32_t>(state.col_step[k]) ^
              std::bit_cast<std::uint32_t>(static_cast<float>(direction_col_steps[k]));
  }
  return differ == 0;
}

// The run of opponent pieces that starts next to (r, c): its cells are
// counted, and flipped in flip mode, when a mover piece ends it.
void walk_run(GameState& state, int r, int c, int row_change, int col_change) {
  const float mover = state.mover_piece;
  int scan_row = r + row_change;
  int scan_col = c + col_change;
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

// One direction from a playing square (row and column 1..8), whose next
// cell in every direction lies inside the bordered grid and so needs no
// check; the walk past it checks every index. The steps are constants, so
// that the test of the next cell, where most directions end, is one load.
template <int row_change, int col_change>
inline void scan_direction_from_square(GameState& state, int r, int c) {
  const auto next_row = static_cast<std::size_t>(r + row_change);
  const auto next_col = static_cast<std::size_t>(c + col_change);
  if (state.board[next_row][next_col] != state.opponent_piece) return;
  walk_run(state, r, c, row_change, col_change);
}

// The eight directions one after the other, 1 to 8.
template <std::size_t... k>
void scan_directions_from_square(GameState& state, int r, int c, std::index_sequence<k...>) {
  (scan_direction_from_square<direction_row_steps[k + 1], direction_col_steps[k + 1]>(state, r, c),
   ...);
}

// Whether the square (row, col) is the playing square of the whole indices
// r and c.
bool square_is(const GameState& state, int r, int c) {
  return r >= 1 && r <= 8 && c >= 1 && c <= 8 && state.row == static_cast<float>(r) &&
         state.col == static_cast<float>(c);
}

// Whether a real is a whole number 1..8, a playing row or column; if so,
// `index` is that number.
bool playing_index(float value, int& index) {
  return whole_grid_index(value, index) && index >= 1 && index <= 8;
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
  if (playing_index(state.row, r) && playing_index(state.col, c) &&
      steps_are_the_directions(state)) {
    scan_directions_from_square(state, r, c, std::make_index_sequence<8>());
  } else {
    for (std::size_t k = 1; k <= 8; ++k)
      scan_direction_real(state, state.row_step[k], state.col_step[k]);
  }
}

void test_adjacent_at(GameState& state, int r, int c) {
  if (square_is(state, r, c)) {
    test_adjacent_whole(state, r, c);
  } else {
    test_adjacent(state);
  }
}

void count_or_flip_at(GameState& state, int r, int c) {
  if (square_is(state, r, c) && steps_are_the_directions(state)) {
    state.flip_count = 0;
    scan_directions_from_square(state, r, c, std::make_index_sequence<8>());
  } else {
    count_or_flip(state);
  }
}

}  // namespace korvale
