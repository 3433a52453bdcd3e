#include "services/keys/key_decoder.h"

#include <algorithm>
#include <optional>
#include <span>

#include "services/charset/glyphs.h"
#include "services/keys/key_table.h"
#include "services/keys/keys.h"

namespace korvale {

namespace {

constexpr unsigned char esc = 0x1B;

// The key a complete sequence names, or nothing for one to swallow.
std::optional<Key> complete_sequence_key(const KeyDecoder& d, char final_byte) {
  if (d.malformed || d.private_marker != 0 || d.intermediate != 0) return std::nullopt;
  const std::size_t count = static_cast<std::size_t>(std::min(d.param_count, parameters_kept));
  return sequence_key(d.introducer, std::span<const int>(d.params.data(), count), final_byte);
}

void add(DecodedKeys& out, Key k) {
  if (out.count < 2) out.keys[static_cast<std::size_t>(out.count++)] = k;
}

void reset(KeyDecoder& d) {
  d = KeyDecoder{};
}

void start_sequence(KeyDecoder& d, char introducer) {
  reset(d);
  d.state = KeyDecoder::State::sequence;
  d.introducer = introducer;
}

// The first byte of a UTF-8 character; false for a byte that cannot start
// one.
bool start_utf8(KeyDecoder& d, unsigned char byte, bool alt) {
  int left = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t bits = 0;
  if (byte >= 0xC2 && byte <= 0xDF) {
    left = 1;
    bits = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    left = 2;
    bits = byte & 0x0Fu;
    if (byte == 0xE0) low = 0xA0;   // no overlong forms
    if (byte == 0xED) high = 0x9F;  // no surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    left = 3;
    bits = byte & 0x07u;
    if (byte == 0xF0) low = 0x90;
    if (byte == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return false;
  }
  reset(d);
  d.state = KeyDecoder::State::utf8;
  d.code_point = bits;
  d.utf8_left = left;
  d.next_low = low;
  d.next_high = high;
  d.alt = alt;
  return true;
}

// A byte with nothing pending.
void feed_ground(KeyDecoder& d, unsigned char byte, DecodedKeys& out) {
  if (byte == esc) {
    reset(d);
    d.state = KeyDecoder::State::escape;
    return;
  }
  if (byte >= 0x80) {
    // A byte that cannot start a character is dropped.
    start_utf8(d, byte, false);
    return;
  }
  add(out, plain_byte_key(byte));
}

void feed_escape(KeyDecoder& d, unsigned char byte, DecodedKeys& out) {
  if (byte == '[' || byte == 'O') {
    start_sequence(d, static_cast<char>(byte));
    return;
  }
  if (byte == esc) {  // the first Esc was alone; the second may start more
    add(out, Key::escape);
    return;
  }
  reset(d);
  if (byte < 0x20 || byte == 0x7F) {
    // Esc typed just before a control key: both keys.
    add(out, Key::escape);
    feed_ground(d, byte, out);
  } else if (byte >= 0x80) {
    start_utf8(d, byte, true);
  } else {
    add(out, alt_key(byte));
  }
}

// The classes of the bytes of an ECMA-48 control sequence after its
// introducer: parameter bytes 0x30..0x3F (digits, : ; and the private
// markers < = > ?), then intermediate bytes 0x20..0x2F, then one final byte
// 0x40..0x7E.
enum class SequenceByte { parameter, intermediate, final_byte };

SequenceByte sequence_byte_class(unsigned char byte) {
  if (byte >= 0x30 && byte <= 0x3F) return SequenceByte::parameter;
  if (byte >= 0x20 && byte <= 0x2F) return SequenceByte::intermediate;
  return SequenceByte::final_byte;
}

// rxvt ends its Shift keys (CSI 2 $, Shift-Insert) with $, which is an
// intermediate byte by the classes above: right after CSI's parameters,
// with no marker or intermediate before it, it is that key's final byte.
bool is_rxvt_shift_final(const KeyDecoder& d, unsigned char byte) {
  return byte == '$' && d.introducer == '[' && d.intermediate == 0 && d.private_marker == 0 &&
         d.param_count > 0;
}

// The decoder's counters, each stopped at one past its cap however many
// bytes come: the bytes of the sequence (past longest_key_sequence it names
// no key), the parameters (those past parameters_kept are not kept), and a
// parameter's value.
void count_up(int& counter, int cap) {
  if (counter <= cap) ++counter;
}
constexpr int largest_parameter = 99999;

void count_sequence_byte(KeyDecoder& d) {
  count_up(d.sequence_bytes, longest_key_sequence);
  if (d.sequence_bytes > longest_key_sequence) d.malformed = true;
}

void take_parameter_byte(KeyDecoder& d, unsigned char byte) {
  // Parameters come before any intermediate byte.
  if (d.intermediate != 0) d.malformed = true;
  if (byte >= '<') {
    // A private marker counts only as the sequence's first byte.
    if (d.sequence_bytes == 1) {
      d.private_marker = static_cast<char>(byte);
    } else {
      d.malformed = true;
    }
    return;
  }
  if (d.param_count == 0) d.param_count = 1;
  if (byte == ';') {
    count_up(d.param_count, parameters_kept);
    d.in_sub_parameter = false;
  } else if (byte == ':') {
    d.in_sub_parameter = true;
  } else if (!d.in_sub_parameter && d.param_count <= parameters_kept) {
    int& value = d.params[static_cast<std::size_t>(d.param_count - 1)];
    value = std::min(value * 10 + (byte - '0'), largest_parameter);
  }
}

void finish_sequence(KeyDecoder& d, unsigned char final_byte, DecodedKeys& out) {
  const std::optional<Key> k = complete_sequence_key(d, static_cast<char>(final_byte));
  reset(d);
  if (k) add(out, *k);
}

void feed_sequence(KeyDecoder& d, unsigned char byte, DecodedKeys& out) {
  if (byte < 0x20 || byte >= 0x7F) {
    // Not part of any key's sequence: the sequence is cut short and
    // dropped, and the byte counts on its own (Ctrl-C is never lost).
    reset(d);
    feed_ground(d, byte, out);
    return;
  }
  count_sequence_byte(d);
  if (byte == '[' && d.introducer == '[' && d.sequence_bytes == 1) {
    d.state = KeyDecoder::State::linux_function;  // CSI [ A .. CSI [ E
    return;
  }
  if (is_rxvt_shift_final(d, byte)) {
    finish_sequence(d, byte, out);
    return;
  }
  switch (sequence_byte_class(byte)) {
    case SequenceByte::parameter:
      take_parameter_byte(d, byte);
      return;
    case SequenceByte::intermediate:
      d.intermediate = static_cast<char>(byte);
      return;
    case SequenceByte::final_byte:
      finish_sequence(d, byte, out);
      return;
  }
}

void feed_utf8(KeyDecoder& d, unsigned char byte, DecodedKeys& out) {
  if (byte < d.next_low || byte > d.next_high) {
    // Not a continuation: the character is dropped, the byte counts anew.
    reset(d);
    feed_ground(d, byte, out);
    return;
  }
  d.code_point = (d.code_point << 6) | (byte & 0x3Fu);
  d.next_low = 0x80;
  d.next_high = 0xBF;
  if (--d.utf8_left > 0) return;
  const int code = code_of_glyph(d.code_point);
  const bool alt = d.alt;
  reset(d);
  if (alt || code < 0) {
    add(out, Key::other);
  } else {
    add(out, key::typed(static_cast<unsigned char>(code)));
  }
}

}  // namespace

DecodedKeys key_decoder_feed(KeyDecoder& decoder, unsigned char byte, std::int64_t now_ms) {
  DecodedKeys out;
  switch (decoder.state) {
    case KeyDecoder::State::ground:
      feed_ground(decoder, byte, out);
      break;
    case KeyDecoder::State::escape:
      feed_escape(decoder, byte, out);
      break;
    case KeyDecoder::State::sequence:
      feed_sequence(decoder, byte, out);
      break;
    case KeyDecoder::State::linux_function:
      reset(decoder);
      if (byte < 0x20 || byte >= 0x7F) {
        feed_ground(decoder, byte, out);
      } else if (const std::optional<Key> k = linux_function_key(static_cast<char>(byte))) {
        add(out, *k);
      }
      break;
    case KeyDecoder::State::utf8:
      feed_utf8(decoder, byte, out);
      break;
  }
  decoder.last_byte_ms = now_ms;
  return out;
}

DecodedKeys key_decoder_timeout(KeyDecoder& decoder, std::int64_t now_ms, bool force) {
  DecodedKeys out;
  if (decoder.state == KeyDecoder::State::ground) return out;
  if (!force && now_ms - decoder.last_byte_ms < escape_timeout_ms) return out;
  if (decoder.state == KeyDecoder::State::escape) {
    add(out, Key::escape);
  } else if (decoder.state == KeyDecoder::State::sequence && decoder.sequence_bytes == 0) {
    // Esc and a character, then nothing: Alt with that character.
    add(out, alt_key(static_cast<unsigned char>(decoder.introducer)));
  }
  reset(decoder);
  return out;
}

int key_decoder_wait_ms(const KeyDecoder& decoder, std::int64_t now_ms) {
  if (decoder.state == KeyDecoder::State::ground) return -1;
  const std::int64_t left = decoder.last_byte_ms + escape_timeout_ms - now_ms;
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, escape_timeout_ms));
}

}  // namespace korvale
