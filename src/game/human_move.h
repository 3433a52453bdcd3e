// The human's turn: a move typed as a row number and a column letter.
#pragma once

#include "game/turn_outcome.h"

namespace korvale {

struct Console;
struct GameState;

// Asks "YOUR MOVE -- (ROW COL) " until a legal move is typed or a forfeit is
// confirmed. The row is the number the answer starts with, the column its
// last character, which must be one of the upper-case letters A to H. The
// checks run in this order and only the first failing one speaks: a row
// below 0, above 8 or not a whole number, and a last character that is no
// column letter, only show "? " again; row 0 asks "ARE YOU FORFEITING YOUR
// TURN" and a Y forfeits (anything else asks the move question again); an
// occupied square, a square not next to a computer piece and a square that
// flanks nothing each get their refusal. A legal move clears the screen,
// reports the gain, flips, updates the counts and shows the board.
// A leading number too large for a single-precision real, or with a type
// suffix it does not meet, ends the run with its run-time error.
TurnOutcome take_human_turn(GameState& state, Console& console);

}  // namespace korvale
