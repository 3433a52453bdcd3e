#include "game/move_rules.h"

#include <cstddef>
#include <type_traits>
#include <utility>

#include "game/game_state.h"

namespace korvale {

namespace {

// The rules are written once, over the coordinate of a square: a real row
// or column, whose every sum with a step goes through to_index at the
// access (cell), or a whole number, its own index. For a whole square the
// two meet the same cells in the same order: the sums of small whole
// numbers are exact in single precision and to_index leaves a whole number
// as it is, so both count, flip and refuse alike. The whole road serves the
// playing squares, every square the game tests; the real one any other.

// The row and column change of a direction.
template <class Coord>
struct Direction {
  Coord row_change;
  Coord col_change;
};

// Direction k (1..8). The real road reads row_step and col_step; the whole
// road the direction tables they are filled from and never change
// afterwards, as constants, so that the next cell of a playing square needs
// no refusal check.
template <class Coord, std::size_t k>
Direction<Coord> direction_of(const GameState& state) {
  if constexpr (std::is_same_v<Coord, int>) {
    return {direction_row_steps[k], direction_col_steps[k]};
  } else {
    return {state.row_step[k], state.col_step[k]};
  }
}

template <class Coord>
void test_adjacent_on(GameState& state, Coord r, Coord c) {
  for (Coord row_change = -1; row_change <= 1; row_change += 1) {
    for (Coord col_change = -1; col_change <= 1; col_change += 1) {
      if (cell(state, r + row_change, c + col_change) == state.opponent_piece) {
        state.adjacent_flag = 1;
        return;
      }
    }
  }
  state.adjacent_flag = 0;
}

// The run of opponent pieces that starts next to (r, c): counted, and
// flipped in flip mode, when a mover piece ends it; an empty cell (or the
// border's zeros, which end every walk inside the grid) ends it with
// nothing flanked. Kept out of line: most directions end at the next cell.
template <class Coord>
[[gnu::noinline]] void walk_run(GameState& state, Coord r, Coord c, Coord row_change,
                                Coord col_change) {
  Coord scan_row = r + row_change;
  Coord scan_col = c + col_change;
  Coord run_length = 0;
  for (;;) {
    run_length += 1;
    scan_row += row_change;
    scan_col += col_change;
    const float seen = cell(state, scan_row, scan_col);
    if (seen == state.mover_piece) {
      state.flip_count += static_cast<float>(run_length);
      if (state.flip_mode == count_and_flip) {
        // The square itself and every flanked piece, going outwards.
        Coord flip_row = r;
        Coord flip_col = c;
        for (Coord step = 0; step <= run_length; step += 1) {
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

// One direction: nothing unless the next cell holds an opponent piece. Kept
// in line, where the direction's steps are known.
template <class Coord>
[[gnu::always_inline]] inline void scan_direction(GameState& state, Coord r, Coord c,
                                                  Direction<Coord> direction) {
  if (cell(state, r + direction.row_change, c + direction.col_change) != state.opponent_piece) {
    return;
  }
  walk_run(state, r, c, direction.row_change, direction.col_change);
}

// The eight directions one after the other, 1 to 8.
template <class Coord, std::size_t... k>
void count_or_flip_on(GameState& state, Coord r, Coord c, std::index_sequence<k...>) {
  state.flip_count = 0;
  (scan_direction(state, r, c, direction_of<Coord, k + 1>(state)), ...);
}

// Whether a real is a whole number 1..8, a playing row or column; if so,
// `index` is that number. The compiler is told the index's range, which
// the first test implies, so that the next cell of each direction goes
// unchecked on the whole road.
bool playing_index(float value, int& index) {
  if (!(value >= 1 && value <= 8)) return false;
  index = static_cast<int>(value);
  if (index < 1 || index > 8) __builtin_unreachable();
  return static_cast<float>(index) == value;
}

}  // namespace

void test_adjacent(GameState& state) {
  int r = 0;
  int c = 0;
  if (playing_index(state.row, r) && playing_index(state.col, c)) {
    test_adjacent_on(state, r, c);
  } else {
    test_adjacent_on(state, state.row, state.col);
  }
}

void count_or_flip(GameState& state) {
  int r = 0;
  int c = 0;
  if (playing_index(state.row, r) && playing_index(state.col, c)) {
    count_or_flip_on(state, r, c, std::make_index_sequence<8>());
  } else {
    count_or_flip_on(state, state.row, state.col, std::make_index_sequence<8>());
  }
}

}  // namespace korvale
