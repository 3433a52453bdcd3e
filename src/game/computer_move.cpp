#include "game/computer_move.h"

#include "game/board_display.h"
#include "game/game_state.h"
#include "game/move_rules.h"
#include "services/dialogue/console.h"
#include "services/numeric/random.h"

namespace korvale {

namespace {

// The argument of random_fraction that draws the next fraction (any
// positive one does).
constexpr float next_fraction = 1;

// Scores the square (row, col), the playing square (r, c), if it is a legal
// move for the computer and keeps it in best_score, best_row and best_col
// when it wins, by score or by the draw of a tie.
void consider_square(GameState& state, RandomState& random, int r, int c) {
  if (cell(state, r, c) != 0) return;
  test_adjacent(state);
  if (state.adjacent_flag == 0) return;
  state.flip_mode = count_only;
  count_or_flip(state);
  if (state.flip_count == 0) return;
  float score = state.flip_count;
  if ((state.row - 1) * (state.row - 8) == 0) score += state.strategy_bonus;
  if ((state.col - 1) * (state.col - 8) == 0) score += state.strategy_bonus;
  if (score < state.best_score) return;
  if (score == state.best_score && random_fraction(random, next_fraction) > 0.5f) return;
  state.best_score = score;
  state.best_row = state.row;
  state.best_col = state.col;
}

}  // namespace

TurnOutcome choose_computer_move(GameState& state, Console& console, RandomState& random) {
  state.best_score = -1;
  state.best_row = 0;
  state.best_col = 0;
  state.mover_piece = state.computer_piece;
  state.opponent_piece = state.human_piece;
  // Row by row, each from column 1 to 8, row and col kept as reals beside
  // the whole numbers r and c; the scan ends with both at 9, one past the
  // last.
  for (int r = 1; r <= 8; ++r) {
    state.row = static_cast<float>(r);
    for (int c = 1; c <= 8; ++c) {
      state.col = static_cast<float>(c);
      consider_square(state, random, r, c);
    }
  }
  state.row = 9;
  state.col = 9;

  if (state.best_score <= 0) {
    print_text(console, "I HAVE TO FORFEIT MY MOVE", LineEnd::end);
    return TurnOutcome::forfeited;
  }

  clear_screen(console);
  print_text(console, "I WILL MOVE TO ", LineEnd::stay);
  print_number(console, state.best_row);
  print_text(console, ", ", LineEnd::stay);
  print_text(console, column_letter(state, state.best_col), LineEnd::end);
  state.row = state.best_row;
  state.col = state.best_col;
  state.flip_mode = count_and_flip;
  count_or_flip(state);
  state.computer_count += state.flip_count + 1;
  state.human_count -= state.flip_count;
  state.pieces_on_board += 1;
  print_text(console, "THAT GIVES ME ", LineEnd::stay);
  print_number(console, state.flip_count);
  print_text(console, " OF YOUR PIECES", LineEnd::end);
  show_board(state, console);
  return TurnOutcome::moved;
}

}  // namespace korvale
