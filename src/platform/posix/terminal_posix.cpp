#include "platform/posix/terminal_posix.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/kd.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/posix/job_control.h"
#include "platform/posix/raw_mode.h"
#include "platform/posix/signals.h"
#include "services/screen/control_sequences.h"

namespace korvale {

namespace {

bool on_linux_console(int fd) {
#if defined(__linux__)
  char keyboard_type = 0;
  return ioctl(fd, KDGKBTYPE, &keyboard_type) == 0;
#else
  (void)fd;
  return false;
#endif
}

// Whether poll tells when `fd` has input: a character device (a terminal,
// which the caller knows without asking), a pipe, a socket with a peer. A
// listening socket or an epoll descriptor never becomes readable
// for poll, although a read fails at once; those, like anything else that is
// not waited on, are read straight away (a file is always ready anyway).
bool poll_shows_input(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) return true;
  if (!S_ISSOCK(status.st_mode)) return false;
  int listening = 0;
  socklen_t length = sizeof listening;
  return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening == 0;
}

// The terminal whose kind decides the dialect: the screen's, else the
// input's; -1 when neither stream is a terminal.
int dialect_terminal(bool input_terminal, bool output_terminal) {
  if (output_terminal) return STDOUT_FILENO;
  return input_terminal ? STDIN_FILENO : -1;
}

}  // namespace

PosixTerminal::PosixTerminal()
    : input_terminal_(isatty(STDIN_FILENO) == 1),
      output_terminal_(isatty(STDOUT_FILENO) == 1),
      input_polled_(input_terminal_ || poll_shows_input(STDIN_FILENO)) {
  // The whole output buffer is the room append fills.
  put_at_ = output_.data();
  put_end_ = output_.data() + output_.size();
  const int fd = dialect_terminal(input_terminal_, output_terminal_);
  if (fd >= 0 && on_linux_console(fd)) dialect_ = Dialect::linux_console;
}

PosixTerminal::~PosixTerminal() {
  give_back();
}

void PosixTerminal::note_terminal() {
  HandlerState& state = handler_state;
  state.repaint_requested = 0;
  state.wake_requested = 0;
  state.terminal_held = 0;
  state.screen_reset = sequence::screen_reset(dialect_);
  state.session = note_session();
  const bool have_settings = input_terminal_ && tcgetattr(STDIN_FILENO, &state.saved_settings) == 0;
  if (have_settings) {
    state.raw_mode = raw_settings(state.saved_settings);
    state.settings_fd = STDIN_FILENO;
    const struct termios& own = state.saved_settings;
    if ((own.c_lflag & ISIG) != 0 && own.c_cc[VSUSP] != _POSIX_VDISABLE) {
      suspend_character_ = own.c_cc[VSUSP];
    }
  }
  if (output_terminal_) state.screen_fd = STDOUT_FILENO;
}

void PosixTerminal::take_over() {
  if (taken_over_ || (!input_terminal_ && !output_terminal_)) return;
  taken_over_ = true;
  note_terminal();
  install_handlers(handlers_);
  // Started in the background, the program takes the terminal once it is
  // in the foreground. Nothing is drawn yet, so nothing asks for a repaint.
  hold_terminal(SIGTTOU);
  handler_state.repaint_requested = 0;
  handler_state.wake_requested = 0;
}

void PosixTerminal::give_back() {
  if (!taken_over_) return;
  HandlerState& state = handler_state;
  // What the screen shows goes out first, while the terminal is still the
  // program's; in the background it is dropped.
  if (!output_failed_ && (state.terminal_held != 0 || !output_terminal_) && !write_out()) {
    output_failed_ = true;
  }
  {
    // The settings go back before they are marked as given back, with the
    // signals held meanwhile: one that comes now is taken under the handling
    // found at start, once the terminal is the shell's again.
    const SignalsHeld held(every_signal());
    const int fd = state.settings_fd;
    if (fd >= 0 && state.terminal_held != 0 && in_foreground(fd, state.session)) {
      // Keys not read by the program do not leak into the shell.
      drop_typed_ahead();
      apply_settings(fd, state.saved_settings);
    }
    state.terminal_held = 0;
    state.settings_fd = -1;
    state.screen_fd = -1;
    restore_handlers(handlers_);
  }
  get_at_ = get_end_ = nullptr;
  input_at_ = input_length_;
  suspend_character_ = -1;
  taken_over_ = false;
}

bool PosixTerminal::hold_terminal(int stop_signal) {
  HandlerState& state = handler_state;
  for (;;) {
    const int fd = taken_terminal();
    if (fd < 0) return true;
    if (in_foreground(fd, state.session)) {
      // Held already: nothing to change, so no signal to hold off.
      if (state.terminal_held != 0) return true;
      const SignalsHeld held(every_signal());
      if (state.terminal_held == 0) {
        if (state.settings_fd >= 0) apply_settings(state.settings_fd, state.raw_mode);
        state.terminal_held = 1;
        state.repaint_requested = 1;
      }
      return true;
    }
    // The whole process group stops, as the kernel stops it for a read from
    // the background; the kernel does not stop an orphaned group, which no
    // shell could bring back to the foreground.
    const sig_atomic_t continues_before = state.continue_count;
    kill(0, stop_signal);
    if (state.continue_count == continues_before) return false;
  }
}

void PosixTerminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (put_at_ == put_end_) flush();
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(put_end_ - put_at_));
    std::memcpy(put_at_, bytes.data(), n);
    put_at_ += n;
    bytes.remove_prefix(n);
  }
}

bool PosixTerminal::write_out() {
  const std::size_t length = static_cast<std::size_t>(put_at_ - output_.data());
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(STDOUT_FILENO, output_.data() + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone else made the descriptor non-blocking: wait until it takes
      // more.
      struct pollfd writable {
        STDOUT_FILENO, POLLOUT, 0
      };
      poll(&writable, 1, -1);
    } else {
      output_error_ = n < 0 ? errno : EIO;
      put_at_ = output_.data();
      return false;
    }
  }
  put_at_ = output_.data();
  return true;
}

void PosixTerminal::flush() {
  // A flush with nothing to write looks at nothing; and it leaves no look at
  // the foreground for the wait that may follow it.
  foreground_seen_ = false;
  if (put_at_ == output_.data()) return;
  // Nothing is drawn from the background; where no shell could bring the
  // program to the foreground again, its screen output is dropped.
  if (output_failed_ || (output_terminal_ && !hold_terminal(SIGTTOU))) {
    put_at_ = output_.data();
    return;
  }
  foreground_seen_ = output_terminal_;
  if (write_out()) return;
  foreground_seen_ = false;
  output_failed_ = true;
  throw StreamFailure{StreamFailure::Stream::output, output_error_};
}

void PosixTerminal::write_error_line(std::string_view line) {
  std::array<char, 256> text{};
  const std::size_t length = std::min(line.size(), text.size() - 2);
  std::memcpy(text.data(), line.data(), length);
  // While the program holds the terminal its output processing is off: a
  // line for a terminal ends in CR LF then (on another terminal, whose LF
  // is CR LF, the CR does no harm).
  const HandlerState& state = handler_state;
  const bool written_as_is = state.terminal_held != 0 && (state.raw_mode.c_oflag & OPOST) == 0 &&
                             isatty(STDERR_FILENO) == 1;
  std::size_t end = length;
  if (written_as_is) text[end++] = '\r';
  text[end++] = '\n';
  for (;;) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), end);
    if (!(n < 0 && errno == EINTR)) break;
  }
}

void PosixTerminal::suspend() {
  HandlerState& state = handler_state;
  // What the screen shows goes out before the terminal is given back.
  flush();
  if (!handles(handlers_, SIGTSTP) || !shell_can_continue(state.session)) return;
  const sig_atomic_t continues_before = state.continue_count;
  state.stop_by_key = 1;
  // The whole process group, as the terminal itself would signal it: a
  // program that started this one (make, a script) stops with it, and the
  // shell sees the job stopped. A stop that does not happen takes the
  // terminal again and asks for a repaint (the stop handler).
  kill(0, SIGTSTP);
  state.stop_by_key = 0;
  // Keys read together with the suspend character were typed after it, for
  // the shell: they do not come back as answers.
  if (state.continue_count != continues_before) input_at_ = input_length_;
}

bool PosixTerminal::woken(int timeout_ms) {
  handler_state.wake_requested = 0;
  return timeout_ms >= 0;
}

std::int64_t PosixTerminal::deadline_after(int timeout_ms) {
  return timeout_ms >= 0 ? now_ms() + timeout_ms : -1;
}

void PosixTerminal::take_back_lent_input() {
  if (get_at_ != nullptr) input_at_ = static_cast<std::size_t>(get_at_ - input_.data());
  get_at_ = get_end_ = nullptr;
}

void PosixTerminal::lend_input() {
  // Up to the next suspend character, which only the wait may hand on.
  const unsigned char* const from = input_.data() + input_at_;
  const unsigned char* to = input_.data() + input_length_;
  if (suspend_character_ >= 0) {
    const void* found = std::memchr(from, suspend_character_, static_cast<std::size_t>(to - from));
    if (found != nullptr) to = static_cast<const unsigned char*>(found);
  }
  get_at_ = from;
  get_end_ = to;
}

void PosixTerminal::drop_typed_ahead() {
  get_at_ = get_end_ = nullptr;
  input_at_ = input_length_;
  tcflush(STDIN_FILENO, TCIFLUSH);
}

PosixTerminal::Wait PosixTerminal::wait_for_input(std::int64_t deadline) {
  if (!input_polled_) return Wait::ready;
  struct pollfd readable {
    STDIN_FILENO, POLLIN, 0
  };
  const Wait wait = wait_unless(handler_state.wake_requested, &readable, 1, deadline);
  return wait == Wait::cannot_poll ? Wait::ready : wait;
}

int PosixTerminal::read_input() {
  const ssize_t n = ::read(STDIN_FILENO, input_.data(), input_.size());
  if (n > 0) {
    input_at_ = 0;
    input_length_ = static_cast<std::size_t>(n);
    return static_cast<int>(n);
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  input_ended_ = true;
  // The end of a file or pipe; EIO once a terminal has closed.
  if (n == 0 || errno == EIO) return input_end;
  throw StreamFailure{StreamFailure::Stream::input, errno};
}

int PosixTerminal::take_read_byte(int timeout_ms) {
  const unsigned char byte = input_[input_at_++];
  if (static_cast<int>(byte) != suspend_character_) {
    lend_input();
    return byte;
  }
  suspend();
  return woken(timeout_ms) ? input_timeout : again;
}

int PosixTerminal::read_more(int timeout_ms, std::int64_t deadline, bool foreground_seen) {
  if (input_ended_) return input_end;
  // A terminal no shell could bring back to the foreground is gone for the
  // program, as a closed one is.
  if (input_terminal_ && !foreground_seen && !hold_terminal(SIGTTIN)) return input_end;
  switch (wait_for_input(deadline)) {
    case Wait::flagged:
      return woken(timeout_ms) ? input_timeout : again;
    case Wait::timed_out:
      return input_timeout;
    case Wait::interrupted:
      return again;
    case Wait::ready:
    case Wait::cannot_poll:
      break;
  }
  return read_input() == input_end ? input_end : again;
}

int PosixTerminal::wait_byte(int timeout_ms) {
  take_back_lent_input();
  // The look at the foreground that read_byte's flush made just before its
  // write serves the first wait; every later one (after a suspend, a
  // wake-up) looks again.
  bool foreground_seen = std::exchange(foreground_seen_, false);
  const std::int64_t deadline = deadline_after(timeout_ms);
  for (;;) {
    const int got = input_at_ < input_length_
                        ? take_read_byte(timeout_ms)
                        : read_more(timeout_ms, deadline, std::exchange(foreground_seen, false));
    if (got != again) return got;
  }
}

void PosixTerminal::discard_input() {
  if (!input_terminal_) return;
  drop_typed_ahead();
}

void PosixTerminal::pause(int milliseconds) {
  flush();
  const std::int64_t deadline = deadline_after(milliseconds);
  for (std::int64_t left = milliseconds; left > 0; left = deadline - now_ms()) {
    poll(nullptr, 0, static_cast<int>(left));
  }
}

std::int64_t PosixTerminal::now_ms() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool PosixTerminal::take_repaint_request() {
  if (handler_state.repaint_requested == 0) return false;
  handler_state.repaint_requested = 0;
  return true;
}

void PosixTerminal::await_repaint_request(int timeout_ms) {
  flush();
  const std::int64_t deadline = deadline_after(timeout_ms);
  for (;;) {
    // The terminal is watched for a hang-up (no event asked for: poll
    // reports one anyway), so that a closed terminal ends the wait even when
    // no hang-up signal comes.
    const int screen = handler_state.screen_fd;
    struct pollfd terminal {
      screen >= 0 ? screen : STDIN_FILENO, 0, 0
    };
    const Wait wait =
        wait_unless(handler_state.repaint_requested, &terminal, poll_refused_ ? 0 : 1, deadline);
    if (wait == Wait::flagged) {
      // The caller takes the request now; a later wait for a key need not
      // end early for it.
      handler_state.wake_requested = 0;
      return;
    }
    if (wait == Wait::timed_out) return;
    if (wait == Wait::ready && (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      // As a write to the closed terminal fails.
      output_failed_ = true;
      throw StreamFailure{StreamFailure::Stream::output, EIO};
    }
  }
}

PosixTerminal::Wait PosixTerminal::wait_unless(const volatile sig_atomic_t& flag,
                                               struct pollfd* fds, nfds_t count,
                                               std::int64_t deadline) {
  // The wake-up signals are held from the look at the flag until the wait,
  // which lets them through: none can slip in between.
  sigset_t none;
  sigemptyset(&none);
  const SignalsHeld held(taken_over_ ? wake_signals() : none);
  if (flag != 0) return Wait::flagged;
  struct timespec limit {};
  if (deadline >= 0) {
    const std::int64_t left = std::max<std::int64_t>(0, deadline - now_ms());
    limit.tv_sec = static_cast<time_t>(left / 1000);
    limit.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
  }
  const sigset_t wait_mask = with_wake_signals_through(held.before());
  const int ready = ppoll(fds, count, deadline >= 0 ? &limit : nullptr, &wait_mask);
  if (ready > 0) return Wait::ready;
  if (ready == 0) return Wait::timed_out;
  if (errno == EINTR) return Wait::interrupted;
  if (errno == EINVAL && count > 0) {
    // More descriptors than the process may have open (a limit of none):
    // the waits go on without poll, a read waits by itself.
    poll_refused_ = true;
    input_polled_ = false;
    return Wait::cannot_poll;
  }
  // Not an end of the input: the platform underneath failed.
  input_ended_ = true;
  throw StreamFailure{StreamFailure::Stream::input, errno};
}

TerminalSize PosixTerminal::size() {
  if (!output_terminal_) return {};
  struct winsize window {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0) return {};
  return {window.ws_row, window.ws_col};
}

}  // namespace korvale
