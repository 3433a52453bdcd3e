#include "game/human_move.h"

#include <cmath>

#include "game/board_display.h"
#include "game/game_state.h"
#include "game/move_rules.h"
#include "services/dialogue/ask_answer.h"
#include "services/dialogue/console.h"
#include "services/dialogue/text.h"
#include "services/numeric/number_value.h"
#include "services/numeric/reals.h"

namespace korvale {

namespace {

enum class Verdict { ask_again, ask_question, forfeit, legal };

// Reads one move answer into row and col and judges it, printing the refusal
// of the first check that fails.
Verdict judge_answer(GameState& state, Console& console) {
  state.answer = ask_answer(console);
  state.row = store_single(number_value(state.answer));
  state.answer = last_chars(state.answer, 1);

  // Rows are the whole numbers 0 to 8. A fractional row (2.5, or a tiny
  // value such as 1E-40 that stores as a subnormal) names no square and is
  // refused like a row out of range, so every index the move rules compute
  // stays inside the bordered grid.
  if (state.row < 0 || state.row > 8 || std::floor(state.row) != state.row) {
    return Verdict::ask_again;
  }
  if (state.row == 0) {
    print_text(console, "ARE YOU FORFEITING YOUR TURN", LineEnd::stay);
    state.answer = ask_answer(console);
    if (first_chars(state.answer, 1) == "Y") return Verdict::forfeit;
    return Verdict::ask_question;
  }

  bool found = false;
  for (state.col = 1; state.col <= 8; state.col += 1) {
    if (column_letter(state, state.col) == state.answer) {
      found = true;
      break;
    }
  }
  if (!found) return Verdict::ask_again;

  if (cell(state, state.row, state.col) != 0) {
    print_text(console, "SORRY, THAT SQUARE IS OCCUPIED; TRY AGAIN", LineEnd::end);
    return Verdict::ask_again;
  }
  test_adjacent(state);
  if (state.adjacent_flag != 1) {
    print_text(console, "SORRY, YOU ARE NOT NEXT TO ONE OF MY PIECES;", LineEnd::end);
    print_text(console, "TRY AGAIN", LineEnd::end);
    return Verdict::ask_again;
  }
  state.flip_mode = count_only;
  count_or_flip(state);
  if (state.flip_count <= 0) {
    print_text(console, "SORRY, THAT DOESN'T FLANK A ROW; TRY AGAIN", LineEnd::end);
    return Verdict::ask_again;
  }
  return Verdict::legal;
}

}  // namespace

TurnOutcome take_human_turn(GameState& state, Console& console) {
  state.mover_piece = state.human_piece;
  state.opponent_piece = state.computer_piece;
  Verdict verdict = Verdict::ask_question;
  while (verdict != Verdict::legal) {
    if (verdict == Verdict::ask_question) {
      print_text(console, "YOUR MOVE -- (ROW COL) ", LineEnd::stay);
    }
    verdict = judge_answer(state, console);
    if (verdict == Verdict::forfeit) return TurnOutcome::forfeited;
  }

  // The gain printed is the count of the counting call just made; flipping
  // gives the same count.
  clear_screen(console);
  print_text(console, "THAT GIVES YOU ", LineEnd::stay);
  print_number(console, state.flip_count);
  print_text(console, " OF MY PIECES", LineEnd::end);
  state.flip_mode = count_and_flip;
  count_or_flip(state);
  state.human_count += state.flip_count + 1;
  state.computer_count -= state.flip_count;
  state.pieces_on_board += 1;
  show_board(state, console);
  return TurnOutcome::moved;
}

}  // namespace korvale
