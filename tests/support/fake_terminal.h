// A Terminal for tests: the standard input is the string `input`, read byte
// by byte, and everything written lands in `output`. Both streams count as
// files unless the flags say otherwise. The terminal has a size, 80x25
// unless set, and resizes can be scheduled at points of the input.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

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
    if (flush_fails) {
      // The output breaks: what waits is lost, and the failure is thrown once.
      flush_fails = false;
      pending.clear();
      throw StreamFailure{StreamFailure::Stream::output, EIO};
    }
    output += pending;
    pending.clear();
    ++flushes;
  }
  void write_error_line(std::string_view line) override {
    error_output += line;
    error_output += '\n';
  }
  int wait_byte(int timeout_ms) override;
  void discard_input() override;
  void pause(int milliseconds) override { clock_ms += milliseconds; }
  std::int64_t now_ms() override { return clock_ms; }
  bool take_repaint_request() override;
  void await_repaint_request(int timeout_ms) override;
  TerminalSize size() override { return terminal_size; }
  Dialect dialect() const override { return screen_dialect; }

  // Everything written so far, flushed or not.
  std::string written() const { return output + pending; }

  std::string input;
  std::size_t read_at = 0;
  std::string output;
  std::string pending;
  std::string error_output;
  bool stdin_is_terminal = false;
  bool stdout_is_terminal = false;
  int take_overs = 0;
  int give_backs = 0;
  int flushes = 0;
  bool flush_fails = false;  // the next flush throws, as a broken output
  // Each wait reads in every byte of the input there is and lends those
  // after the first, as a real terminal that finds keys typed ahead.
  bool lends_input = false;
  std::int64_t clock_ms = 0;

  // The terminal becomes `size` (and a repaint is requested) once the
  // program has read `at` bytes of the input; or sooner, when the program
  // waits for a repaint request reading nothing, since nothing else could
  // happen then.
  struct Resize {
    std::size_t at;
    TerminalSize size;
  };
  void schedule_resize(std::size_t at, TerminalSize size) { resizes.push_back({at, size}); }
  TerminalSize terminal_size{25, 80};
  // The dialect the screen takes, for the mirror to note at its start.
  Dialect screen_dialect = Dialect::ecma48;
  std::vector<Resize> resizes;  // in the order they come
  std::size_t resizes_done = 0;
  bool repaint_requested = false;
  // Repaint requests still to hand out with no resize, as a continue after a
  // stop leaves them.
  int repaint_requests = 0;
  // How often the program waited for a repaint request.
  int repaint_waits = 0;
  // The bytes written when each scheduled resize came, flushed or not.
  std::vector<std::size_t> written_at_resize;

 private:
  static constexpr std::int64_t day_ms = 24LL * 3600 * 1000;
  // Applies the next scheduled resize, if any is left; whether it did.
  bool apply_next_resize();
  // How long the program has waited with the input used up.
  std::int64_t idle_ms_ = 0;
};

}  // namespace korvale::testing
