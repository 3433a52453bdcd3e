// The three text operations the game applies to answers.
#pragma once

#include <string>
#include <string_view>

namespace korvale {

// The leftmost / rightmost min(n, length) characters; a negative n raises
// "Illegal function call".
std::string first_chars(std::string_view text, int n);
std::string last_chars(std::string_view text, int n);
// Exact, case-sensitive equality.
bool texts_equal(std::string_view a, std::string_view b);

}  // namespace korvale
