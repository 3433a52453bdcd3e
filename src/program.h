// One run of the program: start-up, the game, one ending.
#pragma once

namespace korvale {

class Terminal;

// Runs the start-up steps and the game on `terminal`, catches the one ending
// and returns the process status.
int run(Terminal& terminal);

}  // namespace korvale
