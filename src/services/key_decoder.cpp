#include "services/key_decoder.h"

#include "services/keys.h"
#include "services/terminal.h"

namespace korvale {

// Placeholder until the sequence decoder lands: every byte is its own key,
// 127 acting as Backspace.
int read_terminal_key(Terminal& terminal, KeyDecoder&) {
  const int byte = terminal.read_byte(-1);
  if (byte == 127) return key::backspace;
  return byte;
}

}  // namespace korvale
