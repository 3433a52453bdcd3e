#include "support/fake_terminal.h"

#include <stdexcept>

namespace korvale::testing {

bool FakeTerminal::apply_next_resize() {
  if (resizes_done >= resizes.size()) return false;
  written_at_resize.push_back(written().size());
  terminal_size = resizes[resizes_done++].size;
  repaint_requested = true;
  return true;
}

int FakeTerminal::wait_byte(int timeout_ms) {
  const bool waits = stdin_is_terminal && timeout_ms >= 0;
  if (resizes_done < resizes.size() && resizes[resizes_done].at <= read_at) {
    apply_next_resize();
    // A wait with a timeout ends early for it, as at a real terminal.
    if (waits) return input_timeout;
  }
  if (read_at < input.size()) {
    idle_ms_ = 0;
    const auto byte = static_cast<unsigned char>(input[read_at++]);
    if (lends_input) {
      get_at_ = reinterpret_cast<const unsigned char*>(input.data()) + read_at;
      get_end_ = reinterpret_cast<const unsigned char*>(input.data()) + input.size();
      read_at = input.size();
    }
    return byte;
  }
  if (waits) {
    // Nothing more will be typed: a resize still to come comes now. A
    // terminal left idle for a whole day counts as closed, so that a wait
    // nobody answers ends.
    if (apply_next_resize()) return input_timeout;
    if (idle_ms_ >= day_ms) return input_end;
    idle_ms_ += timeout_ms;
    clock_ms += timeout_ms;
    return input_timeout;
  }
  return input_end;
}

void FakeTerminal::discard_input() {
  get_at_ = get_end_ = nullptr;
  read_at = input.size();
}

bool FakeTerminal::take_repaint_request() {
  if (repaint_requested) {
    repaint_requested = false;
    return true;
  }
  if (repaint_requests == 0) return false;
  --repaint_requests;
  return true;
}

void FakeTerminal::await_repaint_request(int timeout_ms) {
  flush();
  ++repaint_waits;
  if (repaint_requested || repaint_requests > 0 || apply_next_resize()) return;
  if (timeout_ms >= 0) {
    clock_ms += timeout_ms;
    return;
  }
  throw std::logic_error("waiting for a resize that never comes");
}

}  // namespace korvale::testing
