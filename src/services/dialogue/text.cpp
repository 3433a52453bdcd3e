/*
 * Copies the start or end of a text into a new string, refusing negative counts first.
 */
#include "services/dialogue/text.h"

#include <algorithm>

#include "services/ending/run_ending.h"

namespace korvale {

std::string first_chars(std::string_view text, int n) {
  if (n < 0) raise_error(error::illegal_function_call, place::first_chars_count);
  return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string last_chars(std::string_view text, int n) {
  if (n < 0) raise_error(error::illegal_function_call, place::last_chars_count);
  // The clamp keeps the subtraction below from wrapping: "YES" with 5 starts at 0.
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(n));
  return std::string(text.substr(text.size() - count));
}

}  // namespace korvale
