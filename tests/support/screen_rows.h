// Rows of the screen model as text, for row-by-row assertions.
#pragma once

#include <string>

#include "services/screen/screen.h"

namespace korvale::testing {

// Row `row` (1..25) of the model with its trailing blanks removed.
inline std::string screen_row(const Screen& screen, int row) {
  const auto& cells = screen.cells[static_cast<std::size_t>(row - 1)];
  std::string text(cells.begin(), cells.end());
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace korvale::testing
