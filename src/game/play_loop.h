// The game's main routine: the title, the strategy question, then game after
// game until the user declines another.
#pragma once

#include <string_view>

namespace korvale {

struct Console;
struct GameState;
struct RandomState;

enum class Side { computer, human };

// Asks until the first character of the answer is one of `letters` (upper
// case, compared exactly) and returns that letter. The question itself is the
// caller's; a refused answer gets only a new "? ".
char ask_first_letter(GameState& state, Console& console, std::string_view letters);

// Sets up a fresh board under whatever is shown, asks which symbol the human
// wants and who moves first, and returns the side whose turn comes first
// (the board is shown first when it is the human's).
Side new_game(GameState& state, Console& console);

// Alternates the two sides' turns from `first` until the side that did not
// just move has no pieces, the board is full, or two turns in a row are
// forfeited.
void play_turns(GameState& state, Console& console, RandomState& random, Side first);

// Never returns: the run ends inside it, through end_program, or through an
// ending raised by the console services.
[[noreturn]] void play_loop(GameState& state, Console& console, RandomState& random);

}  // namespace korvale
