#include "program.h"

#include <cfenv>
#include <exception>
#include <memory>
#include <new>

#include "game/game_state.h"
#include "game/play_loop.h"
#include "services/console.h"
#include "services/endings.h"
#include "services/random.h"
#include "services/terminal.h"

namespace korvale {

int run(Terminal& terminal) {
  // Step 1, the call stack, is the host's own. Step 2: the floating-point
  // rules. Arithmetic is done to nearest, ties to even; the traps of the
  // rules are explicit checks where a value is stored or converted.
  if (std::fesetround(FE_TONEAREST) != 0) platform_failure(2);

  // Step 3: the program's data.
  std::unique_ptr<GameState> state;
  std::unique_ptr<Console> console;
  try {
    state = std::make_unique<GameState>();
    console = std::make_unique<Console>(terminal);
  } catch (const std::bad_alloc&) {
    startup_failure();
  }
  RandomState random;

  // Step 4: the terminal flags, Ctrl-C as a key, the terminal's settings.
  fix_terminal_flags(*console);
  terminal.take_over();
  if (console->output_is_terminal) mirror_start(console->mirror, terminal);

  // Step 5 (the room for texts) has nothing to set up: texts are held in
  // ordinary strings. Step 6: the game, which ends only by throwing.
  // An exhausted heap or a broken invariant still ends the run through the
  // one shut-down, as a run-time error, so the terminal is always given back.
  RunEnding ending;
  try {
    play_loop(*state, *console, random);
  } catch (const RunEnding& raised) {
    ending = raised;
  } catch (const std::bad_alloc&) {
    ending = RunEnding{error::out_of_string_space, {CodeUnit::game, 0x0E01}};
  } catch (const std::exception&) {
    ending = RunEnding{error::internal_error, {CodeUnit::game, 0x3301}};
  }
  return shut_down(*console, ending);
}

}  // namespace korvale
