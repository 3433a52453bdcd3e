/*
 * Maps 16-bit keys to fixed texts through a linear search of one compile-time table. error_text
 * chooses the key for a code, looks it up with find_message and falls back to a general text when
 * nothing matches. The views returned point at string literals, so they stay valid for the whole
 * run, and a lookup allocates nothing.
 */
#include "services/dialogue/messages.h"

#include <array>

namespace korvale {

namespace {

struct Entry {
  std::uint16_t key;
  std::string_view text;
};

// Moves an error number into the key range starting at 0x1000, so 11 becomes 0x100B. Number 255
// lands on 0x10FF, the key of "Unprintable error" itself.
constexpr std::uint16_t error_key(int number) {
  return static_cast<std::uint16_t>(message_key::error_base + number);
}

// Every text the console services write on their own behalf.
constexpr std::array message_table{
    Entry{error_key(2), "Syntax error"},
    Entry{error_key(5), "Illegal function call"},
    Entry{error_key(6), "Overflow"},
    Entry{error_key(7), "Out of memory"},
    Entry{error_key(9), "Subscript out of range"},
    Entry{error_key(10), "Duplicate definition"},
    Entry{error_key(11), "Division by zero"},
    Entry{error_key(13), "Type mismatch"},
    Entry{error_key(14), "Out of string space"},
    Entry{error_key(16), "String formula too complex"},
    Entry{error_key(24), "Device timeout"},
    Entry{error_key(25), "Device fault"},
    Entry{error_key(27), "Out of paper"},
    Entry{error_key(40), "Variable required"},
    Entry{error_key(51), "Internal error"},
    Entry{error_key(52), "Bad file name or number"},
    Entry{error_key(53), "File not found"},
    Entry{error_key(54), "Bad file mode"},
    Entry{error_key(55), "File already open"},
    Entry{error_key(57), "Device I/O error"},
    Entry{error_key(58), "File already exists"},
    Entry{error_key(59), "Bad record length"},
    Entry{error_key(61), "Disk full"},
    Entry{error_key(62), "Input past end of file"},
    Entry{error_key(63), "Bad record number"},
    Entry{error_key(64), "Bad file name"},
    Entry{error_key(67), "Too many files"},
    Entry{error_key(68), "Device unavailable"},
    Entry{error_key(69), "Communication-buffer overflow"},
    Entry{error_key(70), "Permission denied"},
    Entry{error_key(71), "Disk not ready"},
    Entry{error_key(72), "Disk-media error"},
    Entry{error_key(73), "Advanced feature unavailable"},
    Entry{error_key(74), "Rename across disks"},
    Entry{error_key(75), "Path/File access error"},
    Entry{error_key(76), "Path not found"},
    Entry{message_key::unprintable_error, "Unprintable error"},
    Entry{message_key::redo_from_start, "Redo from start"},
    Entry{message_key::hit_any_key, "Hit any key to return to system"},
    Entry{message_key::in, " in "},
    Entry{message_key::module, "module "},
    Entry{message_key::at_address, " at address "},
    Entry{message_key::break_text, "*Break*"},
    Entry{message_key::out_of_memory, "Out of memory"},
    Entry{message_key::platform_base + 0, "R6000\n- stack overflow\n"},
    Entry{message_key::platform_base + 2, "R6002\n- floating point not loaded\n"},
    Entry{message_key::platform_base + 3, "R6003\n- integer divide by 0\n"},
    Entry{message_key::platform_heading, "\nrun-time error "},
};

}  // namespace

MessageLookup find_message(std::uint16_t key) {
  for (const Entry& entry : message_table) {
    // The first match wins, so a second entry under the same key would never be reached.
    if (entry.key == key) return {true, entry.text};
  }
  return {};
}

std::string_view error_text(int code) {
  // Codes outside 1..255 are taken as keys and keep only their low 16 bits: 0x8007 passes
  // unchanged, 0 stays 0 and -1 becomes 0xFFFF. The last two have no entry and end in the
  // fallback.
  const std::uint16_t key =
      (code >= 1 && code <= 255) ? error_key(code) : static_cast<std::uint16_t>(code);
  const MessageLookup found = find_message(key);
  // The fallback relies on the table holding unprintable_error; without that entry the result
  // would be an empty view. Error 12, for example, has no entry and takes this path.
  return found.found ? found.text : find_message(message_key::unprintable_error).text;
}

}  // namespace korvale
