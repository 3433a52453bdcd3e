// The platform underneath the console: the two standard streams, and when
// they are terminals, the terminal's settings. The console, the line reader
// and the endings talk only to this interface; terminal_posix.cpp is the real
// one, tests/support has a fake.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvale {

// What read_byte gives besides a byte 0..255.
inline constexpr int input_end = -1;      // the input has ended (or the terminal closed)
inline constexpr int input_timeout = -2;  // nothing arrived within the time given

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Whether the standard input and the standard output are terminals; fixed
  // for the run.
  virtual bool input_is_terminal() const = 0;
  virtual bool output_is_terminal() const = 0;

  // At start-up: notes the terminal's settings and takes it over, so that
  // keys arrive one at a time, unechoed, Ctrl-C among them as the byte 3.
  // Keys typed ahead are kept.
  virtual void take_over() = 0;
  // Gives back everything take_over took; discards unread terminal input.
  // Safe to call more than once.
  virtual void give_back() = 0;

  // Bytes for the standard output, held in a buffer until flush. Every wait
  // for input flushes first.
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;

  // The next byte of the standard input, 0..255; input_end at its end;
  // input_timeout when timeout_ms >= 0 and nothing came within it, or
  // sooner when a repaint request arrives during such a wait.
  virtual int read_byte(int timeout_ms) = 0;
  // Drops every byte typed so far and not yet read.
  virtual void discard_input() = 0;
  // Waits a fixed time.
  virtual void pause(int milliseconds) = 0;
  // A monotonic clock in milliseconds, for the key decoder's Esc timeout.
  virtual std::int64_t now_ms() = 0;

  // True once after the terminal was resized or the program was continued
  // after a stop: the screen must be drawn again from the model.
  virtual bool take_repaint_request() = 0;
  // The Linux virtual console, whose cursor-size sequence has a half block.
  virtual bool is_linux_console() const = 0;
};

}  // namespace korvale
