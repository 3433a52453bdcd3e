/*
 * Drives a whole session: play_loop asks about strategy once, then repeats new_game, play_turns
 * and report_result until the answer to another game is N. GameState carries everything between
 * these steps, from the piece values and counts to the forfeit flag. Each question is printed
 * first and then settled by ask_first_letter, which leaves the last answer in the state.
 */
#include "game/play_loop.h"

#include "game/board_display.h"
#include "game/computer_move.h"
#include "game/game_state.h"
#include "game/human_move.h"
#include "game/result_report.h"
#include "services/dialogue/ask_answer.h"
#include "services/dialogue/console.h"
#include "services/dialogue/text.h"
#include "services/ending/run_ending.h"

namespace korvale {

char ask_first_letter(GameState& state, Console& console, std::string_view letters) {
  for (;;) {
    state.answer = ask_answer(console);
    const std::string first = first_chars(state.answer, 1);
    for (const char letter : letters) {
      // An empty answer gives an empty `first`, which equals no letter, so the question mark comes
      // up again.
      if (first == std::string_view(&letter, 1)) return letter;
    }
  }
}

Side new_game(GameState& state, Console& console) {
  set_up_board(state);
  print_text(console, "DO YOU WANT TO HAVE X OR O ", LineEnd::stay);
  // The pieces are set for an answer of X and swapped only on O, so the two sides hold different
  // values either way.
  state.computer_piece = state.o_value;
  state.human_piece = state.x_value;
  if (ask_first_letter(state, console, "XO") == 'O') {
    state.computer_piece = state.x_value;
    state.human_piece = state.o_value;
  }
  print_text(console, "DO YOU WANT TO GO FIRST", LineEnd::stay);
  if (ask_first_letter(state, console, "NY") == 'N') return Side::computer;
  show_board(state, console);
  return Side::human;
}

void play_turns(GameState& state, Console& console, RandomState& random, Side first) {
  Side mover = first;
  for (;;) {
    const TurnOutcome outcome = mover == Side::computer
                                    ? choose_computer_move(state, console, random)
                                    : take_human_turn(state, console);
    if (outcome == TurnOutcome::forfeited) {
      // A first forfeit only sets the flag and passes the turn; the other side forfeiting next
      // finds it set and ends the game.
      if (state.forfeit_flag == 1) return;
      state.forfeit_flag = 1;
    } else {
      // A move between two forfeits clears the flag, so forfeit, move, forfeit does not end the
      // game.
      state.forfeit_flag = 0;
      // The side that moved always keeps pieces; only the other is tested.
      const float other_count = mover == Side::computer ? state.human_count : state.computer_count;
      if (other_count == 0 || state.pieces_on_board == 64) return;
    }
    mover = mover == Side::computer ? Side::human : Side::computer;
  }
}

void play_loop(GameState& state, Console& console, RandomState& random) {
  clear_screen(console);
  tab_to(console, 20);
  print_text(console, "*** KORVALE ***", LineEnd::end);
  print_text(console, "", LineEnd::end);
  print_text(console, "SHOULD I PLAY MY BEST STRATEGY", LineEnd::stay);
  // Set once before the loop, so the choice is not asked again for later games.
  state.strategy_bonus = 0;
  if (ask_first_letter(state, console, "NY") == 'Y') state.strategy_bonus = 2;
  fill_fixed_tables(state);

  for (;;) {
    const Side first = new_game(state, console);
    play_turns(state, console, random, first);
    report_result(state, console);
    print_text(console, "DO YOU WANT TO PLAY ANOTHER GAME", LineEnd::stay);
    if (ask_first_letter(state, console, "YN") == 'N') {
      print_text(console, "THANKS FOR PLAYING", LineEnd::end);
      end_program();
    }
  }
}

}  // namespace korvale
