/*
 * Turns the final counts in GameState into the closing report. report_result prints both counts
 * and the verdict, and for a game with a winner passes the result of margin_rating to rating_text
 * for the closing phrase.
 */
#include "game/result_report.h"

#include <cmath>

#include "game/game_state.h"
#include "services/dialogue/console.h"
#include "services/numeric/reals.h"

namespace korvale {

std::string_view rating_text(float rating) {
  // The limits are tested in rising order, so the first one above the rating decides: 11 fails the
  // first test and gives "HOT GAME !".
  if (rating < 11) return "SQUEAKER ! !";
  if (rating < 25) return "HOT GAME !";
  if (rating < 39) return "FIGHT.";
  if (rating < 53) return "WALKAWAY";
  return "PERFECT GAME!!!";
}

float margin_rating(const GameState& state) {
  const double margin =
      std::fabs(static_cast<double>(state.computer_count) - static_cast<double>(state.human_count));
  // Worked out in double and narrowed once at the end. Counts of 30 and 10 give 64 * 20 / 40 = 32,
  // a "FIGHT."; pieces_on_board must not be zero.
  return store_single(64.0 * margin / static_cast<double>(state.pieces_on_board));
}

void report_result(const GameState& state, Console& console) {
  print_text(console, "", LineEnd::end);
  print_text(console, "YOU HAVE ", LineEnd::stay);
  print_number(console, state.human_count);
  // No leading blank is needed, since the number form ends with one.
  print_text(console, "PIECES AND I HAVE ", LineEnd::stay);
  print_number(console, state.computer_count);
  print_text(console, "PIECES--", LineEnd::stay);
  if (state.human_count == state.computer_count) {
    print_text(console, " A TIE !!", LineEnd::end);
  } else {
    if (state.human_count > state.computer_count) {
      print_text(console, "YOU WON !", LineEnd::end);
    } else {
      print_text(console, "SORRY, I WON THAT ONE.", LineEnd::end);
    }
    print_text(console, "THAT WAS A ", LineEnd::stay);
    print_text(console, rating_text(margin_rating(state)), LineEnd::end);
  }
  print_text(console, "", LineEnd::end);
}

}  // namespace korvale
