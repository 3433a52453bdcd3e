/*
 * Alternates between handing out decoded keys and reading one more byte, with the decoder's
 * remaining time as the read's limit; the state stays in the caller's KeyReader, so a sequence may
 * span calls.
 */
#include "services/input/key_reader.h"

#include <cstddef>
#include <optional>

#include "services/keys/key_decoder.h"
#include "services/keys/keys.h"
#include "services/terminal/terminal.h"

namespace korvale {

std::optional<Key> read_terminal_key(Terminal& terminal, KeyReader& reader,
                                     BeforeWait before_wait) {
  for (;;) {
    if (reader.next < reader.pending.count) {
      return reader.pending.keys[static_cast<std::size_t>(reader.next++)];
    }
    const int wait = key_decoder_wait_ms(reader.decoder, terminal.now_ms());
    if (before_wait.run != nullptr) before_wait.run(before_wait.context);
    const int byte = terminal.read_byte(wait < 0 ? idle_wait_ms : wait);
    DecodedKeys step;
    if (byte == input_end) {
      step = key_decoder_timeout(reader.decoder, terminal.now_ms(), true);
      if (step.count == 0) return std::nullopt;
    } else if (byte == input_timeout) {
      if (wait < 0) return Key::none;
      // A wait cut short after 30 of the 75 ms settles nothing here, and the next pass waits the
      // remaining 45.
      step = key_decoder_timeout(reader.decoder, terminal.now_ms());
    } else {
      step = key_decoder_feed(reader.decoder, static_cast<unsigned char>(byte), terminal.now_ms());
    }
    // Overwriting loses no key, since a read happens only once `next` has reached the count.
    reader.pending = step;
    reader.next = 0;
  }
}

}  // namespace korvale
