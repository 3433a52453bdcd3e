// Decoding of the bytes a terminal sends into the keys of keys.h.
#pragma once

#include <cstdint>
#include <string>

namespace korvale {

class Terminal;

struct KeyDecoder {
  std::string pending;  // bytes of a sequence not yet complete
};

// Waits for and returns the next key typed at the terminal, or input_end when
// the terminal has closed.
int read_terminal_key(Terminal& terminal, KeyDecoder& decoder);

}  // namespace korvale
