// Asking for an answer: the prompt, the line, and its one text item.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvale {

struct Console;

// Shows "? ", reads one answer line and returns its one text item; a line
// that holds more than one item gets "Redo from start" and is asked again.
std::string ask_answer(Console& console);

// The one text item of `line`: blanks skipped at the start; a quoted item
// runs to the next double quote (or the end of the line) and only blanks may
// follow it; an unquoted item runs to the end of the line with trailing blanks
// removed. A comma outside quotes, or text behind a closing quote, refuses the
// line (no value).
std::optional<std::string> take_item(std::string_view line);

}  // namespace korvale
