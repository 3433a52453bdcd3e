// Keys in tests: 'A'_key is the key of a byte's code; keys("AB", Key::home,
// "C") is the keys of a string's bytes and named keys in turn; a failing
// check prints a key by its name or its code.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "services/keys/keys.h"

namespace korvale {

constexpr Key operator""_key(char code) {
  return key::of_byte(static_cast<unsigned char>(code));
}

inline void append_keys(std::vector<Key>& out, std::string_view bytes) {
  for (const char c : bytes) out.push_back(key::of_byte(static_cast<unsigned char>(c)));
}
inline void append_keys(std::vector<Key>& out, Key k) {
  out.push_back(k);
}

template <typename... Parts>
std::vector<Key> keys(const Parts&... parts) {
  std::vector<Key> out;
  (append_keys(out, parts), ...);
  return out;
}

inline void PrintTo(Key k, std::ostream* os) {
  const unsigned value = static_cast<unsigned>(k);
  if (key::is_typed(k)) {
    *os << "key::typed(" << static_cast<unsigned>(key::code_of(k)) << ")";
  } else {
    *os << "key " << value;
  }
}

}  // namespace korvale
