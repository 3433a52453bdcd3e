// Arbitrary terminal input with arbitrary pauses between the bytes: the
// decoder takes every byte, never gives more keys than it was given bytes,
// gives only keys that keys.h names, and is back at rest after the
// input ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "services/keys/key_decoder.h"
#include "services/keys/keys.h"

namespace {

// One of the keys no byte stands for.
bool is_byteless(korvale::Key k) {
  return k >= korvale::Key::page_up && k <= korvale::Key::none;
}

bool is_known_key(korvale::Key k) {
  return korvale::key::is_byte(k) || korvale::key::is_typed(k) || is_byteless(k);
}

}  // namespace

// Each input byte pair is a pause (0..255 ms, with the decoder's timeout tried
// at its end) and a byte fed to the decoder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvale::KeyDecoder decoder;
  std::int64_t now = 0;
  std::size_t bytes_in = 0;
  std::size_t keys_out = 0;
  auto take = [&](const korvale::DecodedKeys& out) {
    if (out.count < 0 || out.count > 2) std::abort();
    for (int i = 0; i < out.count; ++i) {
      if (!is_known_key(out.keys[static_cast<std::size_t>(i)])) std::abort();
    }
    keys_out += static_cast<std::size_t>(out.count);
    if (keys_out > bytes_in) std::abort();
  };
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    now += data[i];
    const int wait = korvale::key_decoder_wait_ms(decoder, now);
    if (wait < -1 || wait > korvale::escape_timeout_ms) std::abort();
    take(korvale::key_decoder_timeout(decoder, now));
    ++bytes_in;
    take(korvale::key_decoder_feed(decoder, data[i + 1], now));
  }
  take(korvale::key_decoder_timeout(decoder, now, true));
  if (decoder.state != korvale::KeyDecoder::State::ground) std::abort();
  if (korvale::key_decoder_wait_ms(decoder, now) != -1) std::abort();
  return 0;
}
