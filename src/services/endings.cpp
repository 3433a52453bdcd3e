#include "services/endings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "services/console.h"
#include "services/messages.h"
#include "services/terminal.h"

namespace korvale {

namespace {

// The pause before the key wait, so that keys typed before or during it do
// not end the process.
constexpr int key_wait_pause_ms = 500;

std::string hex4(unsigned value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = digits[value & 0xF];
    value >>= 4;
  }
  return text;
}

void write_message(Console& console, std::uint16_t key) {
  write_plain(console, find_message(key).text);
}

// The run-time error report: a line end, the text, " in ", "module ", the
// module name, " at address ", hhhh:hhhh, a line end.
void write_error_report(Console& console, const RunEnding& ending) {
  write_line_end(console);
  write_plain(console, error_text(ending.error_code));
  write_message(console, message_key::in);
  write_message(console, message_key::module);
  write_plain(console, module_name);
  write_message(console, message_key::at_address);
  write_plain(console, hex4(static_cast<unsigned>(ending.where.unit)));
  write_plain(console, ":");
  write_plain(console, hex4(ending.where.place));
  write_line_end(console);
}

// Both streams terminals: show the message, let typed-ahead keys drain during
// a short pause, drop them, and wait for one fresh key.
void key_wait(Console& console) {
  write_line_end(console);
  write_message(console, message_key::hit_any_key);
  console.terminal.flush();
  console.terminal.pause(key_wait_pause_ms);
  console.terminal.discard_input();
  console.terminal.read_byte(-1);
  write_line_end(console);
}

// Writes straight to the standard output, for the endings that come before the
// console exists. A line end is CR LF on a stream, the terminal's own
// newline translation otherwise.
void write_early(std::string_view text) {
  const bool stream = isatty(STDOUT_FILENO) == 0;
  std::string bytes;
  for (char c : text) {
    if (c == '\n' && stream) bytes += '\r';
    bytes += c;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void raise_error(int number, Location where) {
  throw RunEnding{static_cast<std::uint16_t>(number), where};
}

void end_program() {
  throw RunEnding{0, {}};
}

void break_program() {
  throw RunEnding{break_code, {}};
}

int shut_down(Console& console, const RunEnding& ending) {
  if (ending.error_code == break_code) {
    if (console.input_is_terminal) console.terminal.discard_input();
    write_message(console, message_key::break_text);
  } else if (ending.error_code != 0) {
    write_error_report(console, ending);
  }
  if (ending.error_code != 0 && console.input_is_terminal && console.output_is_terminal) {
    key_wait(console);
  }
  if (console.output_is_terminal) {
    mirror_finish(console.mirror, console.terminal, console.screen.row, console.screen.col);
  }
  console.terminal.flush();
  console.terminal.give_back();
  return 0;
}

void platform_failure(int n) {
  std::string text(find_message(message_key::platform_heading).text);
  text += find_message(static_cast<std::uint16_t>(message_key::platform_base + n)).text;
  write_early(text);
  std::_Exit(255);
}

void startup_failure() {
  std::string text(1, '\n');
  text.append(find_message(message_key::out_of_memory).text);
  text.push_back('\n');
  write_early(text);
  std::_Exit(0);
}

}  // namespace korvale
