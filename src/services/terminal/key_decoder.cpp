#include "services/terminal/key_decoder.h"

#include <algorithm>

#include "services/terminal/glyphs.h"
#include "services/terminal/keys.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

constexpr unsigned char esc = 0x1B;

// The keys a sequence can name, before their modifiers are applied.
enum class Named {
  up,
  down,
  left,
  right,
  home,
  end,
  insert,
  delete_key,
  page_up,
  page_down,
  begin,  // the keypad's middle key
  function,
  back_tab,
};

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta. A missing parameter is none.
constexpr int shift_bit = 1;
constexpr int alt_bits = 2 | 8;
constexpr int ctrl_bit = 4;

int modifier_bits(int param) {
  return param > 1 ? param - 1 : 0;
}

// The key of the editor's table that `named` is with its modifiers. Shift
// alone changes nothing; Ctrl gives the Ctrl keys of the table and is
// ignored elsewhere; Alt is ignored. The function keys do nothing on their
// own, and beep with any modifier (`number` 13 and up are Shift-F3 onwards
// on the terminals that number them so).
int key_for(Named named, int modifiers, int number = 0) {
  if (named == Named::function) {
    return modifiers != 0 || number >= 13 ? key::bell : key::ignored;
  }
  if (named == Named::back_tab) return key::bell;
  if ((modifiers & alt_bits) != 0) return key::ignored;
  if ((modifiers & ctrl_bit) != 0) {
    switch (named) {
      case Named::left:
        return key::word_left;
      case Named::right:
        return key::word_right;
      case Named::home:
        return key::ctrl_home;
      case Named::end:
        return key::erase_to_end;
      case Named::page_up:
      case Named::page_down:
        return key::bell;
      default:
        return key::ignored;
    }
  }
  switch (named) {
    case Named::up:
      return key::up;
    case Named::down:
      return key::down;
    case Named::left:
      return key::left;
    case Named::right:
      return key::right;
    case Named::home:
      return key::home;
    case Named::end:
      return key::end;
    case Named::insert:
      return key::insert;
    case Named::delete_key:
      return key::delete_key;
    case Named::page_up:
    case Named::page_down:
      return key::bell;
    default:
      return key::ignored;
  }
}

// The keys CSI n ~ numbers (also with rxvt's ^ $ @ finals), or -1.
int tilde_key(int number, int modifiers) {
  switch (number) {
    case 1:  // tmux, screen, the Linux console
    case 7:  // rxvt
      return key_for(Named::home, modifiers);
    case 2:
      return key_for(Named::insert, modifiers);
    case 3:
      return key_for(Named::delete_key, modifiers);
    case 4:
    case 8:
      return key_for(Named::end, modifiers);
    case 5:
      return key_for(Named::page_up, modifiers);
    case 6:
      return key_for(Named::page_down, modifiers);
    default:
      break;
  }
  // F1..F5 at 11..15, F6..F10 at 17..21, F11..F20 at 23..26, 28, 29, 31..34.
  constexpr int function_codes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                    23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 20; ++i) {
    if (function_codes[i] == number) return key_for(Named::function, modifiers, i + 1);
  }
  return -1;
}

// The key of a letter final: A..D arrows, H Home, F End, E and G the
// keypad's middle, P..S F1..F4, Z Shift-Tab; rxvt's a..d (Shift arrows after
// CSI, Ctrl arrows after SS3); after SS3 the keypad in application mode.
int letter_key(char introducer, char final_byte, int modifiers) {
  switch (final_byte) {
    case 'A':
      return key_for(Named::up, modifiers);
    case 'B':
      return key_for(Named::down, modifiers);
    case 'C':
      return key_for(Named::right, modifiers);
    case 'D':
      return key_for(Named::left, modifiers);
    case 'H':
      return key_for(Named::home, modifiers);
    case 'F':
      return key_for(Named::end, modifiers);
    case 'E':
    case 'G':
      return key_for(Named::begin, modifiers);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return key_for(Named::function, modifiers, final_byte - 'P' + 1);
    case 'Z':
      return key_for(Named::back_tab, modifiers);
    case 'a':
    case 'b':
    case 'c':
    case 'd': {
      const int bits = modifiers | (introducer == 'O' ? ctrl_bit : shift_bit);
      constexpr Named arrows[] = {Named::up, Named::down, Named::right, Named::left};
      return key_for(arrows[final_byte - 'a'], bits);
    }
    default:
      break;
  }
  if (introducer == 'O') {
    if (final_byte == 'M') return key::enter;
    if (final_byte == 'X') return '=';
    // j..y: * + , - . / 0..9
    if (final_byte >= 'j' && final_byte <= 'y') return "*+,-./0123456789"[final_byte - 'j'];
  }
  return -1;
}

// The key a complete sequence names, or -1 for one to swallow.
int sequence_key(const KeyDecoder& d, char final_byte) {
  if (d.malformed || d.private_marker != 0 || d.intermediate != 0) return -1;
  const int first = d.param_count > 0 ? d.params[0] : 0;
  const int second = d.param_count > 1 ? d.params[1] : 0;
  switch (final_byte) {
    case '~':
      return tilde_key(first, modifier_bits(second));
    case '^':  // rxvt: Ctrl
      return tilde_key(first, ctrl_bit | modifier_bits(second));
    case '$':  // rxvt: Shift
      return tilde_key(first, shift_bit | modifier_bits(second));
    case '@':  // rxvt: Ctrl and Shift
      return tilde_key(first, ctrl_bit | shift_bit | modifier_bits(second));
    default:
      break;
  }
  // CSI 1;5D; old xterm's SS3 5D has the modifier as its only parameter.
  int modifier = second;
  if (d.introducer == 'O' && d.param_count > 0)
    modifier = d.params[static_cast<std::size_t>(std::min(d.param_count, 4) - 1)];
  return letter_key(d.introducer, final_byte, modifier_bits(modifier));
}

void add(DecodedKeys& out, int k) {
  if (out.count < 2) out.keys[static_cast<std::size_t>(out.count++)] = k;
}

void reset(KeyDecoder& d) {
  const std::array<int, 2> queued = d.queued;
  const int queued_count = d.queued_count;
  d = KeyDecoder{};
  d.queued = queued;
  d.queued_count = queued_count;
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
  switch (byte) {
    case 0:  // Ctrl-2, Ctrl-Space
      add(out, key::bell);
      return;
    case 8:
    case 127:  // the Backspace key sends one or the other
      add(out, key::backspace);
      return;
    case key::ctrl_t:  // the function-key label line is not offered
      add(out, key::ignored);
      return;
    default:
      add(out, byte);
      return;
  }
}

void feed_escape(KeyDecoder& d, unsigned char byte, DecodedKeys& out) {
  if (byte == '[' || byte == 'O') {
    start_sequence(d, static_cast<char>(byte));
    return;
  }
  if (byte == esc) {  // the first Esc was alone; the second may start more
    add(out, key::escape);
    return;
  }
  reset(d);
  if (byte < 0x20 || byte == 0x7F) {
    // Esc typed just before a control key: both keys.
    add(out, key::escape);
    feed_ground(d, byte, out);
  } else if (byte >= 0x80) {
    start_utf8(d, byte, true);
  } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
             (byte >= '0' && byte <= '9')) {
    add(out, key::bell);  // Alt with a letter or a digit
  } else {
    add(out, key::ignored);
  }
}

void feed_sequence(KeyDecoder& d, unsigned char byte, DecodedKeys& out) {
  if (byte < 0x20 || byte >= 0x7F) {
    // Not part of any key's sequence: the sequence is cut short and
    // dropped, and the byte counts on its own (Ctrl-C is never lost).
    reset(d);
    feed_ground(d, byte, out);
    return;
  }
  ++d.sequence_bytes;
  if (byte == '[' && d.introducer == '[' && d.sequence_bytes == 1) {
    d.state = KeyDecoder::State::linux_function;  // CSI [ A .. CSI [ E
    return;
  }
  if (byte >= 0x30 && byte <= 0x3F) {  // parameter bytes
    if (d.intermediate != 0) d.malformed = true;
    if (byte >= 0x3C) {
      if (d.sequence_bytes == 1) {
        d.private_marker = static_cast<char>(byte);
      } else {
        d.malformed = true;
      }
      return;
    }
    if (d.param_count == 0) d.param_count = 1;
    if (byte == ';') {
      ++d.param_count;
      d.in_sub_parameter = false;
    } else if (byte == ':') {
      d.in_sub_parameter = true;
    } else if (!d.in_sub_parameter && d.param_count <= 4) {
      int& value = d.params[static_cast<std::size_t>(d.param_count - 1)];
      value = std::min(value * 10 + (byte - '0'), 99999);
    }
    return;
  }
  // rxvt ends its Shift keys with $, which is otherwise an intermediate.
  const bool rxvt_shift = byte == '$' && d.introducer == '[' && d.intermediate == 0 &&
                          d.private_marker == 0 && d.param_count > 0;
  if (byte >= 0x20 && byte <= 0x2F && !rxvt_shift) {
    d.intermediate = static_cast<char>(byte);
    return;
  }
  const int k = sequence_key(d, static_cast<char>(byte));
  reset(d);
  if (k >= 0) add(out, k);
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
    add(out, key::ignored);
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
      } else if (byte >= 'A' && byte <= 'E') {
        add(out, key_for(Named::function, 0, byte - 'A' + 1));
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
    add(out, key::escape);
  } else if (decoder.state == KeyDecoder::State::sequence && decoder.sequence_bytes == 0) {
    // Esc and a character, then nothing: Alt with that character.
    add(out, decoder.introducer == 'O' ? key::bell : key::ignored);
  }
  reset(decoder);
  return out;
}

int key_decoder_wait_ms(const KeyDecoder& decoder, std::int64_t now_ms) {
  if (decoder.state == KeyDecoder::State::ground) return -1;
  const std::int64_t left = decoder.last_byte_ms + escape_timeout_ms - now_ms;
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, escape_timeout_ms));
}

namespace {

// How long one idle wait for a key lasts; the terminal cuts it short for a
// repaint, and running out does no harm either.
constexpr int idle_wait_ms = 3600 * 1000;

void queue(KeyDecoder& decoder, const DecodedKeys& keys) {
  for (int i = 0; i < keys.count; ++i) {
    decoder.queued[static_cast<std::size_t>(decoder.queued_count++)] =
        keys.keys[static_cast<std::size_t>(i)];
  }
}

}  // namespace

int read_terminal_key(Terminal& terminal, KeyDecoder& decoder) {
  for (;;) {
    if (decoder.queued_count > 0) {
      const int k = decoder.queued[0];
      decoder.queued[0] = decoder.queued[1];
      --decoder.queued_count;
      return k;
    }
    const int wait = key_decoder_wait_ms(decoder, terminal.now_ms());
    const int byte = terminal.read_byte(wait < 0 ? idle_wait_ms : wait);
    if (byte == input_end) {
      const DecodedKeys last = key_decoder_timeout(decoder, terminal.now_ms(), true);
      if (last.count == 0) return input_end;
      queue(decoder, last);
    } else if (byte == input_timeout) {
      if (wait < 0) return key::ignored;
      queue(decoder, key_decoder_timeout(decoder, terminal.now_ms()));
    } else {
      queue(decoder,
            key_decoder_feed(decoder, static_cast<unsigned char>(byte), terminal.now_ms()));
    }
  }
}

}  // namespace korvale
