// The real terminal: the standard input and output of the process, and when
// they are terminals, the terminal's settings (termios), its signals and its
// size changes. See terminal_posix.cpp for the control sequences written here.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/terminal/terminal.h"

namespace korvale {

class PosixTerminal : public Terminal {
 public:
  // Notes whether the two standard streams are terminals, once for the run.
  PosixTerminal();
  // Gives the terminal back if an ending has not done so yet.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool input_is_terminal() const override { return input_terminal_; }
  bool output_is_terminal() const override { return output_terminal_; }
  // Raw mode on the input terminal (typed-ahead keys kept), and handlers that
  // give the terminal back on every signal that ends or stops the process.
  // Does nothing when neither stream is a terminal: the program is then a
  // plain filter.
  void take_over() override;
  // The settings noted at take_over back with unread input dropped, the
  // previous signal handling back. Idempotent.
  void give_back() override;

  void write(std::string_view bytes) override;
  // Writes the whole buffer, across short writes and interruptions. After a
  // write error the output is dropped from then on.
  void flush() override;
  // A wait with timeout_ms >= 0 also ends early, with input_timeout, when the
  // terminal is resized or the program continued after a stop, so that the
  // caller can take the repaint request; a wait without timeout does not.
  int read_byte(int timeout_ms) override;
  void discard_input() override;
  void pause(int milliseconds) override;
  std::int64_t now_ms() override;
  bool take_repaint_request() override;
  void await_repaint_request(int timeout_ms) override;
  // TIOCGWINSZ on the standard output; unknown when it is not a terminal.
  TerminalSize size() override;
  bool is_linux_console() const override { return linux_console_; }

 private:
  // Waits until the input is readable, `timeout_ms` passes (-1: no limit) or
  // a wake-up; 1 readable, 0 timed out, -1 woken early.
  int wait_for_input(int timeout_ms);
  // After a continue: raw mode again.
  void resume_if_continued();

  bool input_terminal_ = false;
  bool output_terminal_ = false;
  bool linux_console_ = false;
  bool taken_over_ = false;
  bool output_failed_ = false;
  bool input_ended_ = false;
  std::string output_;
  std::array<unsigned char, 4096> input_{};
  std::size_t input_at_ = 0;
  std::size_t input_length_ = 0;
  // The signal handling found at take_over, put back by give_back.
  static constexpr std::size_t handled_signal_count = 13;
  std::array<struct sigaction, handled_signal_count> previous_actions_{};
  sigset_t previous_mask_{};
  // The mask a wait for input runs under: the wake-up signals let through.
  sigset_t wait_mask_{};
};

}  // namespace korvale
