// The line reader: reads one answer line after "? " through the line editor,
// from a stream byte by byte or from a terminal key by key, and shows the line
// on the screen as it is edited.
#pragma once

#include <string>

namespace korvale {

struct Console;

// Reads one answer line after "? ": from a stream byte by byte (its end raises
// "Input past end of file"), from a terminal key by key; shows it on the
// screen when the output is a terminal; Ctrl-C ends the run with the break.
// Returns the completed line. The output position is left where the cursor
// stood when Enter was pressed.
std::string read_answer_line(Console& console);

}  // namespace korvale
