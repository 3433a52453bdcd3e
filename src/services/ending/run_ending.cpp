/*
 * Throws each ending as a RunEnding by value, and reduces one to its 16-bit code from its kind.
 */
#include "services/ending/run_ending.h"

namespace korvale {

std::uint16_t RunEnding::error_code() const {
  switch (kind) {
    case EndingKind::run_time_error:
      // The narrowing leaves 1..255 unchanged; 65536 would become 0, the normal end's code.
      return static_cast<std::uint16_t>(error_number);
    case EndingKind::break_program:
      return break_program_code;
    case EndingKind::normal:
      break;
  }
  return 0;
}

void raise_error(int number, Location where) {
  throw RunEnding{EndingKind::run_time_error, number, where};
}

void end_program() {
  throw RunEnding{EndingKind::normal, 0, {}};
}

void break_program() {
  throw RunEnding{EndingKind::break_program, 0, {}};
}

}  // namespace korvale
