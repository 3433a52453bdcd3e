// The computer's turn: the best one-move gain, edges favoured under the best
// strategy, ties settled by the fixed random sequence.
#pragma once

#include "game/turn_outcome.h"

namespace korvale {

struct Console;
struct GameState;
struct RandomState;

// Scans the squares row by row from the top left and scores every legal move
// by the pieces it flips, plus strategy_bonus for row 1 or 8 and again for
// column 1 or 8. A higher score takes the square; an equal one draws a
// fraction and takes the square when it is 0.5 or less. With no legal move it
// prints "I HAVE TO FORFEIT MY MOVE" under what is shown and leaves the board
// alone; otherwise it clears the screen, reports and makes the move, updates
// the counts and shows the board.
TurnOutcome choose_computer_move(GameState& state, Console& console, RandomState& random);

}  // namespace korvale
