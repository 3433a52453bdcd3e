// A Terminal for tests: the standard input is the string `input`, read byte
// by byte, and everything written lands in `output`. Both streams count as
// files unless the flags say otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "services/terminal/terminal.h"

namespace korvale::testing {

class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(std::string answers = {}) : input(std::move(answers)) {}

  bool input_is_terminal() const override { return stdin_is_terminal; }
  bool output_is_terminal() const override { return stdout_is_terminal; }
  void take_over() override { ++take_overs; }
  void give_back() override { ++give_backs; }
  void write(std::string_view bytes) override { pending += bytes; }
  void flush() override {
    output += pending;
    pending.clear();
    ++flushes;
  }
  void write_error_line(std::string_view line) override {
    error_output += line;
    error_output += '\n';
  }
  int read_byte(int timeout_ms) override;
  void discard_input() override;
  void pause(int milliseconds) override { clock_ms += milliseconds; }
  std::int64_t now_ms() override { return clock_ms; }
  bool take_repaint_request() override {
    if (repaint_requests == 0) return false;
    --repaint_requests;
    return true;
  }
  bool is_linux_console() const override { return false; }

  // Everything written so far, flushed or not.
  std::string written() const { return output + pending; }

  std::string input;
  std::size_t read_at = 0;
  std::string output;
  std::string pending;
  std::string error_output;
  // Repaint requests still to hand out, as a resize or a continue leaves them.
  int repaint_requests = 0;
  // Waits with a timeout that a terminal input with nothing more typed still
  // answers with input_timeout; after them it is closed (input_end), so that
  // a caller that waits on and on ends.
  int idle_waits = 100;
  bool stdin_is_terminal = false;
  bool stdout_is_terminal = false;
  int take_overs = 0;
  int give_backs = 0;
  int flushes = 0;
  std::int64_t clock_ms = 0;
};

}  // namespace korvale::testing
