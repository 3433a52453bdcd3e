#include "services/input/key_reader.h"

#include <cstddef>
#include <optional>

#include "services/keys/key_decoder.h"
#include "services/keys/keys.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

void queue(KeyDecoder& decoder, const DecodedKeys& keys) {
  for (int i = 0; i < keys.count && decoder.queued_count < static_cast<int>(decoder.queued.size());
       ++i) {
    decoder.queued[static_cast<std::size_t>(decoder.queued_count++)] =
        keys.keys[static_cast<std::size_t>(i)];
  }
}

}  // namespace

std::optional<Key> read_terminal_key(Terminal& terminal, KeyDecoder& decoder) {
  for (;;) {
    if (decoder.queued_count > 0) {
      const Key k = decoder.queued[0];
      decoder.queued[0] = decoder.queued[1];
      --decoder.queued_count;
      return k;
    }
    const int wait = key_decoder_wait_ms(decoder, terminal.now_ms());
    const int byte = terminal.read_byte(wait < 0 ? idle_wait_ms : wait);
    if (byte == input_end) {
      const DecodedKeys last = key_decoder_timeout(decoder, terminal.now_ms(), true);
      if (last.count == 0) return std::nullopt;
      queue(decoder, last);
    } else if (byte == input_timeout) {
      if (wait < 0) return Key::none;
      queue(decoder, key_decoder_timeout(decoder, terminal.now_ms()));
    } else {
      queue(decoder,
            key_decoder_feed(decoder, static_cast<unsigned char>(byte), terminal.now_ms()));
    }
  }
}

}  // namespace korvale
