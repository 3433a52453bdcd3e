// Keys in tests: 'A'_key is the key of a byte's code, and a failing check
// prints a key by its name or its code.
#pragma once

#include <ostream>

#include "services/terminal/keys.h"

namespace korvale {

constexpr Key operator""_key(char code) {
  return key::of_byte(static_cast<unsigned char>(code));
}

inline void PrintTo(Key k, std::ostream* os) {
  const unsigned value = static_cast<unsigned>(k);
  if (k == Key::ignored) {
    *os << "Key::ignored";
  } else if (key::is_typed(k)) {
    *os << "key::typed(" << static_cast<unsigned>(key::code_of(k)) << ")";
  } else {
    *os << "key " << value;
  }
}

}  // namespace korvale
