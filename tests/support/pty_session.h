// The real program behind a pseudo-terminal, for the end-to-end tests: keys
// go in through the master side, everything the program writes is read back
// and fed to a libvterm screen of the same size.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/vterm_screen.h"

namespace korvale::testing {

struct WriteCounts {
  std::int64_t bytes = -1;  // bytes the program wrote (wchar)
  std::int64_t calls = -1;  // write system calls it made (syscw)
};

// How a session starts besides its size.
struct PtyOptions {
  // The standard output into a pipe read back into `output` (the screen then
  // stays empty) instead of the terminal.
  bool stdout_to_pipe = false;
  // Or into this file, opened for writing (such as /dev/full).
  std::string stdout_path;
  // The terminal's settings before the program starts; the new terminal's
  // own when not given.
  std::optional<struct termios> settings;
  // Runs in the new process just before the program starts: signal
  // dispositions, limits.
  std::function<void()> in_child;
};

class PtySession {
 public:
  // Starts `program` with its standard input and error on a new terminal of
  // rows x cols, its standard output there too or, with stdout_to_pipe, into
  // a pipe read back into `output` (the screen then stays empty).
  PtySession(const char* program, int rows, int cols, bool stdout_to_pipe = false);
  PtySession(const char* program, int rows, int cols, const PtyOptions& options);
  // Kills the program if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types `keys` at the terminal.
  void send(std::string_view keys);
  // Types `keys` while reading what the program writes, so that a program
  // that answers keys with output never waits for the test to read it before
  // it takes more; false when timeout_ms pass before every key is typed.
  bool send_reading(std::string_view keys, int timeout_ms = 5000);
  // Reads the program's output until `done` holds for the screen; false when
  // timeout_ms pass first.
  bool wait_until(const std::function<bool(const VtermScreen&)>& done, int timeout_ms = 5000);
  // Until `text` stands somewhere on the screen.
  bool wait_for_text(std::string_view text, int timeout_ms = 5000);
  // Reads for `ms` milliseconds.
  void drain(int ms);
  // Reads until the program ends; its exit status, 128 + the signal that
  // ended it, or -1 when it still runs after timeout_ms. `counts`, when
  // given, receives what the program wrote over its whole run.
  int wait_exit(int timeout_ms = 5000, WriteCounts* counts = nullptr);
  // Waits, without reading anything the program writes, until it ends (its
  // status as wait_exit gives it) or stops (256 + the stop signal); -1 when
  // it still runs after timeout_ms.
  int wait_exit_or_stop_unread(int timeout_ms);
  // Types `keys` over and over without reading the output, until the
  // program takes no more of them because its own writes are blocked: the
  // terminal's input is full and the program has written nothing for a
  // while. False when that does not happen within timeout_ms.
  bool block_output(std::string_view keys, int timeout_ms = 20000);
  // What the running program has written so far.
  WriteCounts write_counts() const;
  // The terminal's settings as the program sees them.
  struct termios settings() const;
  // How many bytes typed at the terminal wait in its input, read by no one
  // (FIONREAD): what a shell would read next.
  int unread_input() const;
  // The flags of the open file the program's standard streams share
  // (O_NONBLOCK among them), as F_GETFL gives them.
  int descriptor_flags() const;
  // Writes `text` to the terminal as another process would (through the
  // terminal's output processing, as its settings are now); small texts
  // only, as nothing reads meanwhile.
  void write_to_terminal(std::string_view text);
  // Closes the master side: the terminal hangs up. Nothing can be typed or
  // read from then on.
  void hang_up();
  // Resizes the terminal (the program gets SIGWINCH) and the screen with it.
  void resize(int rows, int cols);
  pid_t pid() const { return pid_; }

  VtermScreen screen;
  std::string output;  // every byte read, in order
  // The terminal's settings before the program started.
  struct termios initial_settings {};

 private:
  // Reads what is there within `ms`; false when nothing came.
  bool read_some(int ms);

  int master_ = -1;
  int slave_ = -1;
  int pipe_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
};

// The monotonic clock in milliseconds.
std::int64_t now_ms();

// Whether two settings of a terminal are the same: modes, control
// characters and speeds.
bool same_settings(const struct termios& a, const struct termios& b);

// A new pseudo-terminal's own settings, as the kernel gives them.
struct termios new_terminal_settings();

// Starts `program` in a new process with `in`, `out` and `err` as its
// standard input, output and error (-1 keeps the test's own), every other
// descriptor closed and SIGPIPE in its default action; `in_child` runs there just before the
// program starts. The new process's id.
pid_t start_on_streams(const char* program, int in, int out, int err,
                       const std::function<void()>& in_child = {});

// The process a shell started, the shell's one child; -1 when it does not
// show within timeout_ms.
pid_t program_below(pid_t shell, int timeout_ms);

// What a process has written so far, from /proc (also once it has ended and
// is not yet reaped); -1 in each when unknown.
WriteCounts write_counts_of(pid_t pid);
// The state letter of /proc/<pid>/stat (R, S, T, ...); empty when it has
// gone.
std::string process_state(pid_t pid);

// Keys that make the program's output run far ahead of them: a long answer
// in insert mode of `length` characters with the edit position at its start
// (every key after it draws the rest of the line again), then, as often as
// PtySession::block_output types them, blocked_output_keys: a character
// inserted and deleted again, each followed by a beep (Ctrl-G), before which
// the screen goes out, so that each group of keys writes the long line
// shifted right and back however many keys one read takes in.
std::string long_line_in_insert_mode(std::size_t length);
inline constexpr const char* blocked_output_keys = "B\x07\x7f\x07";

// Writes all of `bytes` to a pipe or socket that a child reads. False when
// the child has gone (EPIPE: the end-to-end binaries ignore SIGPIPE, so that
// a child that ends early cannot end the test binary with it).
bool write_to_child(int fd, std::string_view bytes);

// Runs `program` with both standard streams pipes: `input` in, its output
// back; `status` gets the exit status.
std::string run_with_pipes(const char* program, std::string_view input, int* status);

}  // namespace korvale::testing
