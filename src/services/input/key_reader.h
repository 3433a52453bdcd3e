// The reader that waits: bytes from a Terminal fed to the key decoder, the
// keys it completes handed out one at a time, a pending sequence settled
// when its time runs out.
#pragma once

#include <optional>

#include "services/keys/key_decoder.h"
#include "services/keys/keys.h"

namespace korvale {

class Terminal;

struct KeyReader {
  // Bytes of a terminal key sequence that is not complete yet.
  KeyDecoder decoder;
  // The keys of the decoder's last step; those from `next` on are not
  // handed out yet.
  DecodedKeys pending;
  int next = 0;
};

// What the caller has done just before each byte the reader takes from the
// terminal (its screen brought up to date when the read will wait):
// run(context), when run is set.
struct BeforeWait {
  void (*run)(void* context) = nullptr;
  void* context = nullptr;
};

// Waits for and returns the next key typed at the terminal, or nothing when
// the terminal has closed. A wait cut short by the terminal (a resize, a
// continue after a stop) returns Key::none, so that the caller can take
// the repaint request and call again. Keys already decoded are handed out
// without a read, and without before_wait.
std::optional<Key> read_terminal_key(Terminal& terminal, KeyReader& reader,
                                     BeforeWait before_wait = {});

}  // namespace korvale
