// The end-of-game report.
#pragma once

#include <string_view>

namespace korvale {

struct Console;
struct GameState;

// The phrase for a rating, the margin scaled to a full board of 64 pieces:
// below 11 "SQUEAKER ! !", below 25 "HOT GAME !", below 39 "FIGHT.", below
// 53 "WALKAWAY", else "PERFECT GAME!!!". A rating equal to a threshold
// belongs to the band above it.
std::string_view rating_text(float rating);

// 64 * |computer_count - human_count| / pieces_on_board, as a
// single-precision real.
float margin_rating(const GameState& state);

// Prints an empty line, both counts and the verdict (" A TIE !!", "YOU WON !"
// or "SORRY, I WON THAT ONE."), the rating line unless the game is a tie, and
// an empty line. Reads the counts only.
void report_result(const GameState& state, Console& console);

}  // namespace korvale
