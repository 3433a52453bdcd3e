// The terminal of a web page: the program compiled to WebAssembly, its
// screen a terminal emulator in the page (or under node, in a test), the
// host's script on the other side. The host hands in the keys it has, takes
// the output at each flush and is told the exit status; see
// terminal_web.cpp for the calls. A host under node may instead stand for
// two streams that are not terminals (a file of answers in, the output to a
// file or pipe).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/terminal/terminal.h"

namespace korvale {

class WebTerminal : public Terminal {
 public:
  WebTerminal();
  WebTerminal(const WebTerminal&) = delete;
  WebTerminal& operator=(const WebTerminal&) = delete;

  // Both streams are the page's terminal, or both are not, as the host says
  // at the start; fixed for the run.
  bool input_is_terminal() const override { return terminal_; }
  bool output_is_terminal() const override { return terminal_; }
  // A page has no settings to note: the host's terminal already hands over
  // every key as it is typed, unechoed, Ctrl-C as the byte 3.
  void take_over() override;
  // Drops the keys not yet read; the host's terminal needs nothing else back.
  void give_back() override;

  // Into a buffer of fixed size, handed to the host when it is full and at
  // every flush, so that no output needs memory the run did not have; bytes
  // as many as the whole buffer go to the host at once.
  void write(std::string_view bytes) override;
  void flush() override;
  // To the host's error log.
  void write_error_line(std::string_view line) override;
  void discard_input() override;
  // Waits without blocking the page: the host's event loop runs meanwhile.
  void pause(int milliseconds) override;
  std::int64_t now_ms() override;
  // The page's screen is always the program's size: nothing ever asks for a
  // repaint.
  bool take_repaint_request() override { return false; }
  // The page's reader mode follows the lines as they are written.
  bool shows_every_change() const override { return true; }
  void await_repaint_request(int timeout_ms) override;
  TerminalSize size() override { return {25, 80}; }

  // Tells the host the run has ended with `status`.
  void report_exit(int status);

 protected:
  // Takes the keys the host holds, or waits for the host to have some; the
  // page runs on while it waits. The bytes taken behind the one handed out
  // are lent to read_byte. A page has no job control: every byte, the
  // suspend character of a terminal included, is a key. Input that is not a
  // terminal ends once the host has handed over all of it.
  int wait_byte(int timeout_ms) override;

 private:
  bool terminal_;
  std::array<char, 65536> output_;
  std::array<unsigned char, 4096> input_;
};

}  // namespace korvale
