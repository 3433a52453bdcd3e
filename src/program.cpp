#include "program.h"

#include <cfenv>
#include <exception>
#include <memory>
#include <new>

#include "game/game_state.h"
#include "game/play_loop.h"
#include "services/dialogue/console_writer.h"
#include "services/dialogue/endings.h"
#include "services/numeric/random.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

// Everything the run needs before the game starts: the arithmetic rules, the
// game's data and the console, or one of the early endings.
struct RunData {
  std::unique_ptr<GameState> state;
  std::unique_ptr<Console> console;
};

RunData prepare(Terminal& terminal) {
  // The call stack is the host's own. Arithmetic is done to nearest, ties to
  // even; the traps of the arithmetic rules are explicit checks where a value
  // is stored or converted.
  if (std::fesetround(FE_TONEAREST) != 0) platform_failure(terminal, 2);
  RunData data;
  try {
    data.state = std::make_unique<GameState>();
    data.console = std::make_unique<Console>(terminal);
  } catch (const std::bad_alloc&) {
    startup_failure(terminal);
  }
  return data;
}

int run_game(Terminal& terminal) {
  RunData data;
  try {
    data = prepare(terminal);
  } catch (const EarlyEnding& early) {
    return early.status;
  }
  Console& console = *data.console;
  RandomState random;

  // From here on Ctrl-C is a key and the terminal's settings are noted, to be
  // given back by the one shut-down. Texts are ordinary strings: there is no
  // room for texts to set up.
  fix_terminal_flags(console);
  terminal.take_over();
  if (console.output_is_terminal) mirror_start(console.mirror, terminal);

  // The game ends only by throwing. An exhausted heap or a broken invariant
  // still ends the run through the one shut-down, as a run-time error, so the
  // terminal is always given back.
  RunEnding ending;
  try {
    play_loop(*data.state, console, random);
  } catch (const RunEnding& raised) {
    ending = raised;
  } catch (const std::bad_alloc&) {
    ending =
        RunEnding{EndingKind::run_time_error, error::out_of_string_space, place::heap_exhausted};
  } catch (const std::exception&) {
    ending = RunEnding{EndingKind::run_time_error, error::internal_error, place::broken_invariant};
  }
  try {
    return shut_down(console, ending);
  } catch (const std::bad_alloc&) {
    // The ending needs no memory of its own; should anything still ask for
    // some, the terminal is given back all the same.
    terminal.give_back();
    return 0;
  }
}

}  // namespace

int run(Terminal& terminal) {
  // The standard output or the wait for input failing ends the run from
  // wherever it happens, the endings included.
  try {
    return run_game(terminal);
  } catch (const StreamFailure& failure) {
    return stream_failure_ending(terminal, failure);
  }
}

}  // namespace korvale
