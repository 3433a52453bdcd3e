// For the tests and the benchmarks: the number text of number_form.h as a
// string. The program writes it into fixed storage (write_number_text).
#pragma once

#include <string>

#include "services/dialogue/number_form.h"

namespace korvale {

inline std::string number_text(float value) {
  char text[longest_number_text];
  return std::string(text, write_number_text(value, text));
}

}  // namespace korvale
