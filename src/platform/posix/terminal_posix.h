// The real terminal: the standard input and output of the process, and when
// they are terminals, the terminal's settings (raw_mode.h), its signals
// (signals.h, with the invariants of the handlers) and its size changes; the
// foreground rule (job_control.h). One per process: the handlers' state is
// file-level.
//
// The foreground. The terminal is the program's only while its process group
// is the terminal's foreground group. Continued in the background (`bg`, or
// a continue signal while the shell has the terminal), the program changes
// nothing: the first time it would draw or read it stops, as the kernel stops
// a job that reads its terminal from the background, and takes the terminal
// again, repainting it, once a continue finds it in the foreground.
#pragma once

#include <poll.h>
#include <signal.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/posix/signals.h"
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
  // give the terminal back on every signal that ends or stops the process
  // (those ignored at start stay ignored). Does nothing when neither stream
  // is a terminal: the program is then a plain filter.
  void take_over() override;
  // The settings noted at take_over back with unread input dropped, the
  // previous signal handling back. Idempotent; a signal that comes in the
  // middle of it finds the terminal either still taken or given back.
  void give_back() override;

  // Into a buffer of fixed size, written out when it is full: no output
  // ever needs memory the run did not have at start. Terminal::append fills
  // the same buffer directly while there is room.
  void write(std::string_view bytes) override;
  // Writes the whole buffer, across short writes and interruptions. The
  // first write error throws StreamFailure; the output is dropped from then
  // on. A terminal is written only from the foreground (hold_terminal),
  // looked at before every write; a flush with nothing to write looks at
  // nothing.
  void flush() override;
  void write_error_line(std::string_view line) override;
  void discard_input() override;
  void pause(int milliseconds) override;
  std::int64_t now_ms() override;
  bool take_repaint_request() override;
  // Also watches the terminal for a hang-up, which throws StreamFailure
  // (the output, EIO), as the next write to it would.
  void await_repaint_request(int timeout_ms) override;
  // TIOCGWINSZ on the standard output; unknown when it is not a terminal.
  TerminalSize size() override;
  // The Linux console when the screen (or, without one, the input) is its
  // virtual console; noted once, at construction.
  Dialect dialect() const override { return dialect_; }

 protected:
  // A wait with timeout_ms >= 0 also ends early, with input_timeout, when the
  // terminal is resized or the program continued after a stop, so that the
  // caller can take the repaint request; a wait without timeout does not.
  // The bytes read in behind the one handed out are lent to read_byte, up to
  // the next suspend character.
  int wait_byte(int timeout_ms) override;

 private:
  // take_over's steps: the settings noted and raw mode made of them, the
  // suspend character, the descriptors the handlers look at; the texts and
  // the session the handlers need, noted before they are installed.
  void note_terminal();
  void lend_input();
  void take_back_lent_input();
  // Drops the input read in and not handed out, and the terminal's own
  // queue of typed-ahead keys.
  void drop_typed_ahead();
  // wait_byte's two cases: a byte already read in (handed out, or the
  // suspend character taken), and an empty buffer (filled by a wait and a
  // read). Each returns what wait_byte returns, or again when it is to look
  // once more.
  static constexpr int again = -3;
  int take_read_byte(int timeout_ms);
  // foreground_seen: the flush just before found the program holding the
  // terminal in the foreground, and that look serves this wait.
  int read_more(int timeout_ms, std::int64_t deadline, bool foreground_seen);
  // Writes out the buffer; false after a write error (its errno in
  // output_error_). Never throws: give_back uses it too.
  bool write_out();
  // Makes the terminal the program's before it is drawn on or read: in the
  // foreground, raw mode on (a repaint asked for when the program did not
  // hold it); in the background the process group stops by `stop_signal`
  // (SIGTTOU before drawing, SIGTTIN before reading), as the kernel stops a
  // job that uses its terminal from the background, until a continue finds
  // it in the foreground. False when the stop is not taken (an orphaned
  // process group, which no shell could bring back): the terminal is not the
  // program's then. True at once when nothing was taken.
  bool hold_terminal(int stop_signal);
  // The suspend character came: stops the process through its own stop
  // signal, or does nothing where no job-control shell could continue it.
  void suspend();
  // A wake-up (resize, continue, a stop that did not happen) taken: true
  // when the wait has a timeout and so ends now, for the caller to take the
  // repaint request; a wait without one goes on.
  bool woken(int timeout_ms);
  // The now_ms() value at which a wait of timeout_ms ends; -1 (no limit) when
  // timeout_ms is negative.
  std::int64_t deadline_after(int timeout_ms);
  // One wait in ppoll on `fds` (none: for a wake-up signal only) until
  // `deadline`, a now_ms() value (-1: no limit), the wake-up signals let
  // through. Nothing is waited for when `flag` is set. cannot_poll: the
  // process may not poll that many descriptors (a limit of none); the waits
  // go on without them. Any other failing wait throws StreamFailure.
  enum class Wait { flagged, ready, timed_out, interrupted, cannot_poll };
  Wait wait_unless(const volatile sig_atomic_t& flag, struct pollfd* fds, nfds_t count,
                   std::int64_t deadline);
  // Until the standard input has bytes (ready), or as wait_unless ends; ready
  // at once when a read must wait by itself.
  Wait wait_for_input(std::int64_t deadline);
  // One read into the input buffer: the count read, 0 when it is to be tried
  // again, input_end at the end of the input. A failing read throws
  // StreamFailure.
  int read_input();

  bool input_terminal_ = false;
  bool output_terminal_ = false;
  Dialect dialect_ = Dialect::ecma48;
  bool taken_over_ = false;
  bool output_failed_ = false;
  int output_error_ = 0;
  bool input_ended_ = false;
  // Whether a wait for input polls the standard input first (poll_shows_input
  // in terminal_posix.cpp); a read waits by itself otherwise.
  bool input_polled_ = false;
  // Set once poll refused a descriptor: no wait polls one from then on.
  bool poll_refused_ = false;
  // Set by a flush that wrote to the terminal after finding it the
  // program's in the foreground; cleared by any other flush. The wait that
  // read_byte makes right after its flush takes that look as its own: the
  // foreground is asked once per wait, not once per flush.
  bool foreground_seen_ = false;
  // The terminal's own suspend character, -1 when its settings have none
  // (signals off, or the character disabled).
  int suspend_character_ = -1;
  // The output buffer; the bytes waiting in it run from its start up to
  // put_at_ (Terminal's), the rest of it is the room append fills. Neither
  // buffer is cleared at start: no byte of them is read before it is written.
  std::array<char, 65536> output_;
  std::array<unsigned char, 4096> input_;
  std::size_t input_at_ = 0;
  std::size_t input_length_ = 0;
  // The signal handling found at take_over, put back by give_back.
  HandlerSet handlers_{};
};

}  // namespace korvale
