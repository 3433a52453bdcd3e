#include "services/dialogue/shut_down.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "services/charset/digits.h"
#include "services/dialogue/console_writer.h"
#include "services/dialogue/messages.h"
#include "services/screen/screen_mirror.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

// The pause before the key wait, so that keys typed before or during it do
// not end the process.
constexpr int key_wait_pause_ms = 500;

// Half of an error address: four upper-case hexadecimal digits.
void write_address_part(Console& console, unsigned value) {
  std::array<char, longest_digits> text{};
  write_plain(console,
              std::string_view(text.data(), write_digits<16>(value & 0xFFFF, 4, text.data())));
}

void write_message(Console& console, std::uint16_t key) {
  write_plain(console, find_message(key).text);
}

// The run-time error report: a line end, the text, " in ", "module ", the
// module name, " at address ", hhhh:hhhh, a line end.
void write_error_report(Console& console, const RunEnding& ending) {
  write_line_end(console);
  write_plain(console, error_text(ending.error_number));
  write_message(console, message_key::in);
  write_message(console, message_key::module);
  write_plain(console, module_name);
  write_message(console, message_key::at_address);
  write_address_part(console, static_cast<unsigned>(ending.where.unit));
  write_plain(console, ":");
  write_address_part(console, ending.where.place);
  write_line_end(console);
}

// Both streams terminals: show the message, let typed-ahead keys drain during
// a short pause, drop them, and wait for one fresh key. The pause starts once
// the message can be seen, and no key is taken while the terminal is too
// small to show the screen; a stop and continue or a resize meanwhile draws
// the screen again, the message with it, and the wait goes on.
void key_wait(Console& console) {
  write_line_end(console);
  write_message(console, message_key::hit_any_key);
  follow_terminal(console, true);
  show_screen(console);
  console.terminal.flush();
  console.terminal.pause(key_wait_pause_ms);
  console.terminal.discard_input();
  for (;;) {
    show_screen(console);
    if (console.terminal.read_byte(idle_wait_ms) != input_timeout) break;
    follow_terminal(console, true);
  }
  write_line_end(console);
}

// Writes straight to the standard output, for the endings that come before the
// console exists. A line end is CR LF on a stream, the terminal's own
// newline translation otherwise.
void write_early(Terminal& terminal, std::string_view text) {
  const bool stream = !terminal.output_is_terminal();
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t line_end = std::min(text.find('\n', from), text.size());
    terminal.write(text.substr(from, line_end - from));
    if (line_end == text.size()) break;
    terminal.write(stream ? "\r\n" : "\n");
    from = line_end + 1;
  }
  terminal.flush();
}

// Appends `part` to the report line being formed in `line`.
void append(std::array<char, 200>& line, std::size_t& length, std::string_view part) {
  const std::size_t n = std::min(part.size(), line.size() - length);
  std::memcpy(line.data() + length, part.data(), n);
  length += n;
}

// The screen as every ending leaves it, and the output written.
void finish_screen(Console& console) {
  if (console.output_is_terminal) {
    show_screen(console);
    mirror_finish(console.mirror, console.terminal, console.screen.row, console.screen.col);
  }
  console.terminal.flush();
}

}  // namespace

int shut_down(Console& console, const RunEnding& ending) {
  // Keys typed before the ending do not count: the key wait drops them after
  // its pause, and the give-back drops what is left (Terminal::give_back).
  if (ending.kind == EndingKind::break_program) {
    write_message(console, message_key::break_text);
  } else if (ending.kind == EndingKind::run_time_error) {
    write_error_report(console, ending);
  }
  if (ending.error_code() != 0 && console.input_is_terminal && console.output_is_terminal) {
    key_wait(console);
  }
  give_back_screen(console);
  return run_ending_status;
}

void give_back_screen(Console& console) {
  finish_screen(console);
  console.terminal.give_back();
}

int platform_failure(Terminal& terminal, int n) {
  write_early(terminal, find_message(message_key::platform_heading).text);
  write_early(terminal,
              find_message(static_cast<std::uint16_t>(message_key::platform_base + n)).text);
  return platform_failure_status;
}

int startup_failure(Terminal& terminal) {
  write_early(terminal, "\n");
  write_early(terminal, find_message(message_key::out_of_memory).text);
  write_early(terminal, "\n");
  return 0;
}

int stream_failure_ending(Console& console, const StreamFailure& failure) {
  // A failed output may have left any part of the screen unwritten.
  if (failure.stream == StreamFailure::Stream::output) mirror_distrust(console.mirror);
  try {
    if (console.output_is_terminal && console.screen.col != 1) write_line_end(console);
    finish_screen(console);
  } catch (const StreamFailure&) {
    // The output failed too: the terminal drops it from now on; the
    // settings go back below all the same, and the first failure is the one
    // reported.
  }
  return stream_failure_ending(console.terminal, failure);
}

int stream_failure_ending(Terminal& terminal, const StreamFailure& failure) {
  terminal.give_back();
  std::array<char, 200> line{};
  std::size_t length = 0;
  append(line, length,
         failure.stream == StreamFailure::Stream::output
             ? "korvale: cannot write the standard output: "
             : "korvale: cannot read the standard input: ");
  append(line, length, std::strerror(failure.error));
  terminal.write_error_line(std::string_view(line.data(), length));
  return platform_failure_status;
}

}  // namespace korvale
