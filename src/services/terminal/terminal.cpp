#include "services/terminal/terminal.h"

namespace korvale {

// Out of line, so that the interface's code has a unit of its own.
Terminal::~Terminal() = default;

}  // namespace korvale
