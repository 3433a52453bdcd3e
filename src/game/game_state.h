// The one record of everything the game knows: the bordered board, the fixed
// tables, the user's choices, the counts and flags, and the working values of
// the turn in progress. Every numeric field is a single-precision real; a real
// becomes a board or table index through to_index, at the moment of access
// (cell: a whole row or column is its own index, as to_index would give).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <type_traits>

#include "services/numeric/reals.h"

namespace korvale {

// The eight directions as whole steps, for directions 1..8 (entry 0
// unused): right, up-right, up, up-left, left, down-left, down, down-right;
// rows grow downwards. fill_fixed_tables puts them into row_step and
// col_step as reals.
inline constexpr std::array<int, 9> direction_row_steps = {0, 0, -1, -1, -1, 0, 1, 1, 1};
inline constexpr std::array<int, 9> direction_col_steps = {0, 1, 1, 0, -1, -1, -1, 0, 1};

struct GameState {
  // Cell values, [row 0..9][column 0..9]. Rows and columns 1 to 8 are the
  // playing squares (row 1 at the top, column 1 = A); row 0, row 9, column 0
  // and column 9 are a border that always holds 0, so every scan outward
  // from a playing square meets an empty cell before it leaves the grid.
  std::array<std::array<float, 10>, 10> board{};
  // The row and column change of the eight directions, entries 1..8 (entry
  // 0 unused): direction_row_steps and direction_col_steps as reals.
  std::array<float, 9> row_step{};
  std::array<float, 9> col_step{};
  // "A" to "H" for columns 1..8 (entry 0 unused).
  std::array<std::string, 9> column_letters{};
  // The symbol of a cell, one character, indexed by cell value + 1: X, ., O.
  std::array<char, 3> cell_symbols{};

  float strategy_bonus = 0;  // 0, or 2 for the best strategy
  std::string answer;        // the last answer read from the user
  float x_value = 0;         // -1 once the tables are filled
  float o_value = 0;         // +1 once the tables are filled
  float computer_count = 0;
  float human_count = 0;
  float pieces_on_board = 0;
  float forfeit_flag = 0;  // 1 if the turn just before this one was forfeited
  float computer_piece = 0;
  float human_piece = 0;
  float best_score = 0;
  float best_row = 0;
  float best_col = 0;
  float mover_piece = 0;     // the side the move rules test or make a move for
  float opponent_piece = 0;  // the other side
  float adjacent_flag = 0;   // result of test_adjacent: 1 or 0
  float flip_mode = 0;       // -1: count only; +1: count and flip
  float flip_count = 0;      // result of count_or_flip
  float row = 0;             // the square under consideration
  float col = 0;
};

// Sets x_value and o_value and fills the symbol, direction and letter tables.
// They never change afterwards.
void fill_fixed_tables(GameState& state);

// Empties the whole grid, border included, places the four starting pieces
// (D4 and E5 O, E4 and D5 X) and sets the counts to 2, 2 and 4 and the
// forfeit flag to 0.
void set_up_board(GameState& state);

// Throws the std::out_of_range of a square outside the bordered grid.
[[noreturn]] void outside_grid();

// The grid index of a row or column: a real is taken by to_index, the index
// rule; a whole number is its own index (to_index gives a whole real back
// unchanged, so both name the same cell for the same whole number).
inline int grid_position(float value) {
  return to_index(value);
}
inline int grid_position(int value) {
  return value;
}

// The cell at row r and column c, reals or whole numbers, each taken to its
// grid index at the access; writable when the state is. An index outside
// the bordered grid is a fault of the caller and throws std::out_of_range
// instead of touching memory outside the board.
template <class State, class Row, class Col>
requires std::same_as<std::remove_const_t<State>, GameState>
auto& cell(State& state, Row r, Col c) {
  const int i = grid_position(r);
  const int j = grid_position(c);
  if (static_cast<unsigned>(i) > 9 || static_cast<unsigned>(j) > 9) outside_grid();
  return state.board[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
}

// Throws the std::out_of_range of a cell value without a symbol.
[[noreturn]] void no_symbol();

// The symbol shown for a cell value: cell_symbols at the index to_index
// gives value + 1; an index outside 0..2 throws std::out_of_range.
inline char symbol_of(const GameState& state, float value) {
  const int index = to_index(value + 1);
  if (static_cast<unsigned>(index) > 2) no_symbol();
  return state.cell_symbols[static_cast<std::size_t>(index)];
}

// The letter of column c (1..8).
const std::string& column_letter(const GameState& state, float c);
}  // namespace korvale
