// The answer line editor: a pure line-editing state machine fed one key at a
// time, and the one place that says what each key does (the terminal layer
// only names keys). It knows nothing of screens or streams; read_answer_line
// (the console's line reader) feeds it keys and shows what each key changed.
#pragma once

#include <cstddef>
#include <string>

#include "services/keys/keys.h"

namespace korvale {

inline constexpr std::size_t max_line_length = 255;

struct LineEdit {
  std::string line;     // at most max_line_length 8-bit codes
  std::size_t pos = 0;  // the edit position, 0..line.size()
  bool insert = false;  // insert mode; overwrite when false
};

// What one key did.
struct EditStep {
  bool complete = false;       // Enter: the line is the answer
  bool break_program = false;  // Ctrl-C: the break ending follows
  bool beep = false;           // a refused character, or a key of the beep row
  // The first position whose character changed, or npos when the text did
  // not change (the edit position may still have moved). Characters from here
  // to the end, and blanks over what no longer belongs, need showing again.
  std::size_t changed_from = std::string::npos;
  std::size_t old_length = 0;  // the line's length before the key
};

// Applies one key to the line.
EditStep apply_key(LineEdit& edit, Key key);

// The key a byte of a standard input that is not a terminal stands for: the
// byte's own code, except that byte 0 types the character 254.
Key key_from_stream_byte(unsigned char byte);

}  // namespace korvale
