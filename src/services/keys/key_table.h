// Which key the bytes and sequences a terminal sends name: the tables of the
// key decoder, apart from its byte-by-byte state machine (key_decoder.h).
// Every routine here is a pure lookup, and names a key of keys.h; what the
// key does is the editor's.
//
// The sequences known are the ESC [ (CSI) and ESC O (SS3) ones of xterm and
// VTE, tmux and screen, rxvt and the Linux console, with xterm's modifier
// parameter (CSI 1;5D is Ctrl-Left) and rxvt's modifier finals.
#pragma once

#include <optional>
#include <span>

#include "services/keys/keys.h"

namespace korvale {

// The key of a byte below 0x80 typed on its own, Esc aside: 8 and 127 are
// both Backspace, 0 is Ctrl-2 (or Ctrl-Space); every other byte is the key
// of its code.
Key plain_byte_key(unsigned char byte);

// The key of Esc followed by the character `byte` (Alt with it): Alt with a
// letter or a digit, or a key not named.
Key alt_key(unsigned char byte);

// The key a complete, well-formed control sequence names: its introducer
// ('[' or 'O'), its numeric parameters (missing ones 0) and its final byte;
// nothing for a sequence that names no key and is swallowed.
std::optional<Key> sequence_key(char introducer, std::span<const int> params, char final_byte);

// The key of the Linux console's CSI [ A .. CSI [ E (F1..F5), or nothing for
// another final byte.
std::optional<Key> linux_function_key(char final_byte);

}  // namespace korvale
