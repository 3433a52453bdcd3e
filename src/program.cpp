#include "program.h"

#include <cfenv>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

#include "game/game_state.h"
#include "game/play_loop.h"
#include "services/dialogue/console_writer.h"
#include "services/dialogue/shut_down.h"
#include "services/ending/run_ending.h"
#include "services/numeric/random.h"
#include "services/screen/screen_mirror.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

// The game from the terminal's take-over to its one ending, with the game's
// data and the console made. Returns the process status.
int run_game(Terminal& terminal, GameState& state, Console& console) {
  try {
    // From here on Ctrl-C is a key and the terminal's settings are noted, to
    // be given back by the one shut-down.
    terminal.take_over();
    if (console.output_is_terminal) mirror_start(console.mirror, terminal, console.screen);
    RandomState random;

    // The game ends only by throwing. An exhausted heap or a broken
    // invariant still ends the run through the one shut-down, as a run-time
    // error, so the terminal is always given back.
    RunEnding ending;
    try {
      play_loop(state, console, random);
    } catch (const RunEnding& raised) {
      ending = raised;
    } catch (const std::bad_alloc&) {
      ending =
          RunEnding{EndingKind::run_time_error, error::out_of_string_space, place::heap_exhausted};
    } catch (const std::exception&) {
      ending =
          RunEnding{EndingKind::run_time_error, error::internal_error, place::broken_invariant};
    }
    // The ending needs no memory of its own: nothing in it throws
    // std::bad_alloc.
    return shut_down(console, ending);
  } catch (const StreamFailure& failure) {
    // The standard output or the wait for input failing ends the run from
    // wherever it happens, the endings included.
    return stream_failure_ending(console, failure);
  }
}

// Room for one T at start, from malloc, which reports a failure by its
// result alone. The C++ run-time's own nothrow allocation calls the throwing
// one inside a try block, and so needs an exception object, which it may not
// be able to make when memory runs out before the program starts.
template <typename T>
class StartupRoom {
 public:
  StartupRoom() = default;
  StartupRoom(const StartupRoom&) = delete;
  StartupRoom& operator=(const StartupRoom&) = delete;
  ~StartupRoom() {
    if (object_ == nullptr) return;
    object_->~T();
    std::free(object_);
  }

  // Makes the T from `args`; false when there is no room for it.
  template <typename... Args>
  bool make(Args&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    void* room = std::malloc(sizeof(T));
    if (room == nullptr) return false;
    object_ = ::new (room) T(args...);
    return true;
  }
  T& operator*() const { return *object_; }

 private:
  T* object_ = nullptr;
};

// The start-up: the arithmetic rules, then the game's data and the console,
// or one of the early endings, which return their status at once (a report
// they cannot write throws StreamFailure, which run catches).
int start_run(Terminal& terminal) {
  // Arithmetic is done to nearest, ties to even; the traps of the arithmetic
  // rules are explicit checks where a value is stored or converted.
  if (std::fesetround(FE_TONEAREST) != 0) return platform_failure(terminal, 2);
  StartupRoom<GameState> state;
  StartupRoom<Console> console;
  if (!state.make() || !console.make(terminal)) return startup_failure(terminal);
  return run_game(terminal, *state, *console);
}

}  // namespace

int run(Terminal& terminal) {
  try {
    return start_run(terminal);
  } catch (const StreamFailure& failure) {
    // The report of an early ending could not be written.
    return stream_failure_ending(terminal, failure);
  }
}

}  // namespace korvale
