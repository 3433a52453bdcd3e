#include "support/fake_terminal.h"

namespace korvale::testing {

int FakeTerminal::read_byte(int timeout_ms) {
  flush();
  if (read_at < input.size()) return static_cast<unsigned char>(input[read_at++]);
  if (stdin_is_terminal && timeout_ms >= 0 && idle_waits > 0) {
    --idle_waits;
    clock_ms += timeout_ms;
    return input_timeout;
  }
  return input_end;
}

void FakeTerminal::discard_input() {
  read_at = input.size();
}

}  // namespace korvale::testing
