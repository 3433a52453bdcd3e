// The text operations the game applies to answers; texts are compared with
// ==, which is exact and case-sensitive.
#pragma once

#include <string>
#include <string_view>

namespace korvale {

// The leftmost / rightmost min(n, length) characters; a negative n raises
// "Illegal function call".
std::string first_chars(std::string_view text, int n);
std::string last_chars(std::string_view text, int n);

}  // namespace korvale
