/*
 * Reads an answer and reduces it to one text item. ask_answer loops over prompt, line and
 * take_item until an item comes back; a refused line and a lack of memory for the item both lead
 * to the same retry.
 */
#include "services/dialogue/ask_answer.h"

#include <new>

#include "services/dialogue/answer_line.h"
#include "services/dialogue/console_writer.h"
#include "services/dialogue/messages.h"
#include "services/ending/run_ending.h"

namespace korvale {

std::optional<std::string> take_item(std::string_view line) {
  std::size_t i = line.find_first_not_of(' ');
  // A blank line is a valid empty item, not a refusal.
  if (i == std::string_view::npos) return std::string();
  if (line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    // Without a closing quote the rest of the line is kept, trailing blanks included.
    if (close == std::string_view::npos) return std::string(line.substr(i + 1));
    const std::size_t rest = line.find_first_not_of(' ', close + 1);
    // "A,B" in quotes passes with its comma, but one more character after the closing quote, such
    // as a comma, refuses the line.
    if (rest != std::string_view::npos) return std::nullopt;
    return std::string(line.substr(i + 1, close - i - 1));
  }
  if (line.find(',', i) != std::string_view::npos) return std::nullopt;
  const std::size_t last = line.find_last_not_of(' ');
  return std::string(line.substr(i, last - i + 1));
}

std::string ask_answer(Console& console) {
  for (;;) {
    write_char(console, '?');
    write_char(console, ' ');
    const std::string line = read_answer_line(console);
    // A stream gets the completed line behind its "? "; the screen already
    // shows it.
    if (!console.output_is_terminal) {
      for (const char c : line) write_char(console, static_cast<unsigned char>(c));
    }
    write_line_end(console);
    try {
      // Tests whether there is an item, not whether it has text, so an empty answer is returned to
      // the caller.
      if (std::optional<std::string> item = take_item(line)) return std::move(*item);
    } catch (const std::bad_alloc&) {
      // No room to hold the item: the message, then the retry.
      write_line_end(console);
      write_plain(console, error_text(error::out_of_string_space));
    }
    write_line_end(console);
    write_plain(console, error_text(message_key::redo_from_start));
    write_line_end(console);
  }
}

}  // namespace korvale
