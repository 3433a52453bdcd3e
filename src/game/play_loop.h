// The game's main routine: the title, the strategy question, then game after
// game until the user declines another.
#pragma once

namespace korvale {

struct Console;
struct GameState;
struct RandomState;

// Never returns: the run ends inside it, through end_program, or through an
// ending raised by the console services.
[[noreturn]] void play_loop(GameState& state, Console& console, RandomState& random);

}  // namespace korvale
