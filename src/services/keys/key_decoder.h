// Decoding of the bytes a terminal sends into the keys of keys.h. The decoder
// is a pure state machine fed one byte at a time, with the time it arrived;
// a lone Esc is told from the start of a key's sequence by the time that
// passes without a further byte. It knows no terminal: the reader that waits
// for the bytes is read_terminal_key (services/input/key_reader.h).
//
// It splits the bytes into control bytes, UTF-8 characters (the glyphs of
// the character set, glyphs.h), Esc with a character (Alt), and ESC [ (CSI)
// and ESC O (SS3) control sequences; key_table.h says which key each names.
// Any other complete sequence is swallowed: no key.
#pragma once

#include <array>
#include <cstdint>

#include "services/keys/keys.h"

namespace korvale {

// How long after a byte of an unfinished sequence the decoder settles it: a
// lone Esc becomes the Esc key.
inline constexpr int escape_timeout_ms = 75;

// The longest control sequence a key sends is far shorter than this; one
// that runs longer names no key and is swallowed up to its final byte,
// however long it is. The decoder's counters stop there: sequence_bytes at
// one past it, param_count at one past the parameters kept.
inline constexpr int longest_key_sequence = 32;
inline constexpr int parameters_kept = 4;

struct KeyDecoder {
  enum class State : unsigned char { ground, escape, sequence, linux_function, utf8 };
  State state = State::ground;
  std::int64_t last_byte_ms = 0;  // when the last byte of a pending sequence came
  // A control sequence: its introducer ('[' or 'O'), the bytes taken so far
  // after it, its numeric parameters (missing ones 0), a private marker
  // (one of < = > ?) or an intermediate byte, and whether it is malformed.
  char introducer = 0;
  int sequence_bytes = 0;
  std::array<int, parameters_kept> params{};
  int param_count = 0;
  bool in_sub_parameter = false;
  char private_marker = 0;
  char intermediate = 0;
  bool malformed = false;
  // A UTF-8 character: what it holds so far, how many bytes are still to
  // come, the range the next one must lie in, and whether Esc came first.
  char32_t code_point = 0;
  int utf8_left = 0;
  unsigned char next_low = 0x80;
  unsigned char next_high = 0xBF;
  bool alt = false;
};

// The keys that one step completes: none, one, or two
// (a lone Esc settled by the byte after it, then that byte's own key).
struct DecodedKeys {
  std::array<Key, 2> keys{};
  int count = 0;
};

// Takes one byte that arrived at `now_ms`.
DecodedKeys key_decoder_feed(KeyDecoder& decoder, unsigned char byte, std::int64_t now_ms);

// Settles a pending sequence once escape_timeout_ms have passed since its
// last byte (a lone Esc gives the Esc key, Esc O the key Alt-O; an
// unfinished control sequence or UTF-8 character gives nothing). Earlier, or
// with nothing pending, it does nothing. `force` settles at once (the input
// has ended).
DecodedKeys key_decoder_timeout(KeyDecoder& decoder, std::int64_t now_ms, bool force = false);

// Milliseconds until key_decoder_timeout would settle the pending sequence;
// -1 when nothing is pending.
int key_decoder_wait_ms(const KeyDecoder& decoder, std::int64_t now_ms);

}  // namespace korvale
