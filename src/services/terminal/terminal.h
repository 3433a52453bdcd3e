// The platform underneath the console: the two standard streams, and when
// they are terminals, the terminal's settings. The console, the line reader
// and the endings talk only to this interface; terminal_posix.cpp is the real
// one, tests/support has a fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "services/ending/run_ending.h"

namespace korvale {

// What read_byte gives besides a byte 0..255.
inline constexpr int input_end = -1;      // the input has ended (or the terminal closed)
inline constexpr int input_timeout = -2;  // nothing arrived within the time given

// How long one idle wait for a key lasts: a repaint request cuts it short,
// and running out does no harm, the wait is taken again.
inline constexpr int idle_wait_ms = 3600 * 1000;

// Which control sequences a terminal's screen takes: ECMA-48's, as xterm and
// its kin take them, or the Linux virtual console's, whose cursor shapes are
// its own (services/screen/control_sequences.h has both).
enum class Dialect : unsigned char { ecma48, linux_console };

// The size of the terminal the screen is drawn on, in character cells; 0 in
// both when it is not known.
struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

class Terminal {
 public:
  virtual ~Terminal();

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
  // The same as write(bytes), without the call through the interface when
  // the bytes fit in the room the terminal lends in its output buffer
  // (put_at_ up to put_end_); otherwise, or when it lends none, through
  // write. The console writes every character through here.
  void append(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() <= static_cast<std::size_t>(put_end_ - put_at_)) {
      std::memcpy(put_at_, bytes.data(), bytes.size());
      put_at_ += bytes.size();
    } else {
      write(bytes);
    }
  }
  void append(char byte) {
    if (put_at_ != put_end_) {
      *put_at_++ = byte;
    } else {
      write(std::string_view(&byte, 1));
    }
  }
  // One line straight to the standard error, if it is open: the report of a
  // StreamFailure. Never throws, never waits long.
  virtual void write_error_line(std::string_view line) = 0;

  // The next byte of the standard input, 0..255; input_end at its end;
  // input_timeout when timeout_ms >= 0 and nothing came within it, or
  // sooner when a repaint request arrives during such a wait. A byte already
  // read in and lent (get_at_ up to get_end_) is handed out at once;
  // otherwise the output goes out first, then the terminal waits. Every
  // implementation gets the flush before the wait from here.
  int read_byte(int timeout_ms) {
    if (get_at_ != get_end_) return *get_at_++;
    flush();
    return wait_byte(timeout_ms);
  }
  // Whether read_byte has a byte already read in to hand out, so that it
  // will not wait.
  bool input_lent() const { return get_at_ != get_end_; }
  // Drops every byte typed so far and not yet read.
  virtual void discard_input() = 0;
  // Waits a fixed time.
  virtual void pause(int milliseconds) = 0;
  // A monotonic clock in milliseconds, for the key decoder's Esc timeout.
  virtual std::int64_t now_ms() = 0;

  // True once after the terminal was resized or the program was continued
  // after a stop: the screen must be drawn again from the model.
  virtual bool take_repaint_request() = 0;
  // Waits, reading no input, until a repaint request arrives; at most
  // timeout_ms when that is >= 0. Used while the terminal is too small for
  // the screen: keys typed meanwhile stay in the input.
  virtual void await_repaint_request(int timeout_ms) = 0;
  // The standard output terminal's current size.
  virtual TerminalSize size() = 0;
  // The dialect of the standard output's screen, fixed for the run: the
  // console takes it once. A platform whose screen is not the Linux console
  // need not say.
  virtual Dialect dialect() const { return Dialect::ecma48; }
  // Whether what is written is read as it is written, line by line (the
  // page's reader mode tells every line the program ends, the screens a
  // flush replaces among them): the console then brings the terminal to the
  // screen after every change, not only before a wait. Fixed for the run.
  virtual bool shows_every_change() const { return false; }

 protected:
  // The wait behind read_byte, called with the output flushed and nothing
  // lent: the next byte as read_byte gives it. At a terminal the terminal's
  // own suspend character is not handed out: it stops the program as a
  // job-control shell expects (the terminal given back while stopped, taken
  // again and a repaint requested at the continue), or does nothing where no
  // shell could continue it.
  virtual int wait_byte(int timeout_ms) = 0;

  // The input already read in that read_byte may hand out without a call:
  // bytes from get_at_ up to get_end_. A terminal that lends none leaves
  // both null.
  const unsigned char* get_at_ = nullptr;
  const unsigned char* get_end_ = nullptr;

  // The room in the output buffer that append may fill: bytes go in at
  // put_at_, up to put_end_. A terminal that buffers its output keeps them
  // pointing into its buffer (put_at_ is then where its next byte goes); one
  // that lends no room leaves both null, and every append is a write.
  char* put_at_ = nullptr;
  char* put_end_ = nullptr;
};

}  // namespace korvale
