// The POSIX terminal underneath the console.
//
// The control sequences the program writes (ECMA-48, as xterm and its kin
// take them), all of them. CSI is ESC [.
//   CSI 1;24 r   DECSTBM: scrolling region rows 1..24, so that a line end on
//                row 24 scrolls the text window and row 25 stays (homes the
//                cursor)
//   CSI r        DECSTBM: scrolling region back to the whole screen (homes)
//   CSI r;c H    CUP: cursor to row r, column c (CSI H: to row 1, column 1)
//   CSI c G      CHA: cursor to column c of its row
//   CSI 2 J      ED: blanks the whole screen, the cursor stays
//   CSI ? 25 l   DECTCEM: cursor hidden
//   CSI ? 25 h   DECTCEM: cursor shown
//   CSI 1 SP q   DECSCUSR: blinking block cursor (insert mode)
//   CSI 3 SP q   DECSCUSR: blinking underline cursor (overwrite mode)
//   CSI 0 SP q   DECSCUSR: the terminal's default cursor shape
//   CSI ? 4 c    Linux console cursor size: lower half block (insert mode)
//   CSI ? 2 c    Linux console cursor size: underline (overwrite mode)
//   CSI ? 0 c    Linux console cursor size: its default
//   ESC 7, ESC 8 DECSC, DECRC: save and restore the cursor position (around
//                the scrolling region reset of a signal, which homes it)
//   CAN (24)     abandons a control sequence the signal may have cut short
//   CR, LF, BS   column 1; down a row, scrolling the region on its last row;
//                one column left
//   BEL          the beep
// The Linux console takes no DECSCUSR (it would show the final "q"), so its
// own cursor-size sequence stands in for it there.
#include "services/terminal/terminal_posix.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/kd.h>
#endif

#include <algorithm>

namespace korvale {

namespace {

// The terminal's own settings, noted by take_over; what every ending and every
// signal puts back.
struct termios saved_settings;

// The state a signal handler may look at. settings_fd is the descriptor whose
// settings were changed (-1 once they are back), screen_fd the terminal the
// screen is drawn on (-1 when none, or once given back).
volatile sig_atomic_t settings_fd = -1;
volatile sig_atomic_t screen_fd = -1;
volatile sig_atomic_t screen_is_linux_console = 0;
// Set by a resize or a continue; take_repaint_request hands it on.
volatile sig_atomic_t repaint_requested = 0;
// Set with it, so that a wait for a key ends early.
volatile sig_atomic_t wake_requested = 0;
// Set by a continue, so that raw mode is taken again.
volatile sig_atomic_t continued = 0;

// The terminal's screen as the program found it, as far as the program
// changes it: the whole screen scrolls, the cursor is shown in its default
// shape. The cursor is saved and restored around the scrolling region reset,
// which homes it.
constexpr char screen_reset_xterm[] =
    "\x18\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?25h\x1b[0 q";
constexpr char screen_reset_linux[] =
    "\x18\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?25h\x1b[?0c";

constexpr int fatal_signals[] = {SIGTERM, SIGHUP,  SIGINT, SIGQUIT, SIGPIPE,
                                 SIGABRT, SIGSEGV, SIGBUS, SIGFPE,  SIGILL};

// Raw mode from a copy of the terminal's own settings: only what the editor
// needs is changed.
struct termios raw_settings(const struct termios& own) {
  struct termios raw = own;
  // Enter must arrive as 13; 10 is a key of its own (ICRNL, INLCR), and
  // 13 must not be dropped (IGNCR).
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  // Ctrl-Q (17) and Ctrl-S (19) are keys, not flow control.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  // Codes 128..255 arrive with all eight bits.
  raw.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);
  // A break condition on the line must not raise SIGINT behind the editor.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT);
  // Keys one at a time, unechoed: the editor shows the line itself.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // Ctrl-C (3), Ctrl-Z (26) and Ctrl-\ (28) are keys, not signals.
  raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  // Ctrl-O (15) and Ctrl-V (22) are keys, not literal-next or discard.
  raw.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
  // A read returns as soon as one byte is there, and waits for it.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The output flags stay as they were: with OPOST cleared, anything else
  // written to the terminal (a crash report on the error stream) would lose
  // its carriage returns.
  return raw;
}

// Writes all of `text`, through short writes and interruptions, waiting
// when someone else made the descriptor non-blocking; async-signal-safe.
// False when the reader is gone or the terminal closed: the rest of the
// output has nowhere to go.
bool write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n > 0) {
      text += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd writable {
        fd, POLLOUT, 0
      };
      poll(&writable, 1, -1);
    } else {
      return false;
    }
  }
  return true;
}

// Puts the terminal's own settings and screen state back from a signal
// handler: async-signal-safe calls only. The flags stay, so that a continue
// can take the terminal over again.
void restore_from_signal() {
  const int fd = settings_fd;
  if (fd >= 0) tcsetattr(fd, TCSAFLUSH, &saved_settings);
  const int out = screen_fd;
  if (out >= 0) {
    if (screen_is_linux_console != 0) {
      write_all(out, screen_reset_linux, sizeof screen_reset_linux - 1);
    } else {
      write_all(out, screen_reset_xterm, sizeof screen_reset_xterm - 1);
    }
  }
}

// A signal that ends the process: the terminal back, then the signal's own
// default action (the handler is reset on entry and the signal not blocked).
void on_fatal_signal(int signal_number) {
  restore_from_signal();
  settings_fd = -1;
  screen_fd = -1;
  raise(signal_number);
}

// Ctrl-Z from outside (the key itself is the code 26): the terminal back,
// then stopped; the continue that follows takes it over again.
void on_stop_signal(int) {
  const int saved_errno = errno;
  restore_from_signal();
  raise(SIGSTOP);
  errno = saved_errno;
}

void on_continue_signal(int) {
  continued = 1;
  repaint_requested = 1;
  wake_requested = 1;
}

void on_resize_signal(int) {
  repaint_requested = 1;
  wake_requested = 1;
}

bool on_linux_console(int fd) {
#if defined(__linux__)
  char keyboard_type = 0;
  return ioctl(fd, KDGKBTYPE, &keyboard_type) == 0;
#else
  (void)fd;
  return false;
#endif
}

void set_action(int signal_number, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, previous);
}

}  // namespace

PosixTerminal::PosixTerminal()
    : input_terminal_(isatty(STDIN_FILENO) == 1), output_terminal_(isatty(STDOUT_FILENO) == 1) {
  if (output_terminal_) {
    linux_console_ = on_linux_console(STDOUT_FILENO);
  } else if (input_terminal_) {
    linux_console_ = on_linux_console(STDIN_FILENO);
  }
}

PosixTerminal::~PosixTerminal() {
  give_back();
}

void PosixTerminal::take_over() {
  if (taken_over_ || (!input_terminal_ && !output_terminal_)) return;
  taken_over_ = true;
  repaint_requested = 0;
  wake_requested = 0;
  continued = 0;
  screen_is_linux_console = linux_console_ ? 1 : 0;
  const bool have_settings = input_terminal_ && tcgetattr(STDIN_FILENO, &saved_settings) == 0;
  if (have_settings) settings_fd = STDIN_FILENO;
  if (output_terminal_) screen_fd = STDOUT_FILENO;

  // The resize and continue signals are let through only while waiting for
  // input, so that a wait cannot miss one that comes just before it.
  sigset_t wake_signals;
  sigemptyset(&wake_signals);
  sigaddset(&wake_signals, SIGWINCH);
  sigaddset(&wake_signals, SIGCONT);
  sigprocmask(SIG_BLOCK, &wake_signals, &previous_mask_);
  wait_mask_ = previous_mask_;
  sigdelset(&wait_mask_, SIGWINCH);
  sigdelset(&wait_mask_, SIGCONT);

  std::size_t i = 0;
  for (const int signal_number : fatal_signals) {
    set_action(signal_number, on_fatal_signal, static_cast<int>(SA_RESETHAND | SA_NODEFER),
               &previous_actions_[i++]);
  }
  set_action(SIGTSTP, on_stop_signal, SA_RESTART, &previous_actions_[i++]);
  set_action(SIGCONT, on_continue_signal, SA_RESTART, &previous_actions_[i++]);
  set_action(SIGWINCH, on_resize_signal, SA_RESTART, &previous_actions_[i++]);

  if (have_settings) {
    // TCSANOW: keys typed ahead stay in the input.
    const struct termios raw = raw_settings(saved_settings);
    while (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0 && errno == EINTR) {
    }
  }
}

void PosixTerminal::give_back() {
  if (!taken_over_) return;
  flush();
  const int fd = settings_fd;
  settings_fd = -1;
  screen_fd = -1;
  // TCSAFLUSH: keys not read by the program do not leak into the shell.
  if (fd >= 0) {
    while (tcsetattr(fd, TCSAFLUSH, &saved_settings) != 0 && errno == EINTR) {
    }
  }
  std::size_t i = 0;
  for (const int signal_number : fatal_signals) {
    sigaction(signal_number, &previous_actions_[i++], nullptr);
  }
  for (const int signal_number : {SIGTSTP, SIGCONT, SIGWINCH}) {
    sigaction(signal_number, &previous_actions_[i++], nullptr);
  }
  sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
  input_at_ = input_length_;
  taken_over_ = false;
}

void PosixTerminal::write(std::string_view bytes) {
  output_.append(bytes);
  // A long repaint goes out in pieces rather than growing the buffer.
  if (output_.size() >= 65536) flush();
}

void PosixTerminal::flush() {
  if (!output_failed_ && !write_all(STDOUT_FILENO, output_.data(), output_.size())) {
    output_failed_ = true;
  }
  output_.clear();
}

void PosixTerminal::resume_if_continued() {
  if (continued == 0) return;
  continued = 0;
  if (settings_fd >= 0) {
    const struct termios raw = raw_settings(saved_settings);
    while (tcsetattr(settings_fd, TCSANOW, &raw) != 0 && errno == EINTR) {
    }
  }
}

int PosixTerminal::read_byte(int timeout_ms) {
  if (input_at_ < input_length_) return input_[input_at_++];
  flush();
  if (input_ended_) return input_end;
  const std::int64_t deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : -1;
  for (;;) {
    resume_if_continued();
    if (wake_requested != 0) {
      wake_requested = 0;
      if (timeout_ms >= 0) return input_timeout;
    }
    struct pollfd readable {
      STDIN_FILENO, POLLIN, 0
    };
    struct timespec limit {};
    if (deadline >= 0) {
      const std::int64_t left = std::max<std::int64_t>(0, deadline - now_ms());
      limit.tv_sec = static_cast<time_t>(left / 1000);
      limit.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
    }
    const int ready =
        ppoll(&readable, 1, deadline >= 0 ? &limit : nullptr, taken_over_ ? &wait_mask_ : nullptr);
    if (ready == 0) return input_timeout;
    if (ready < 0) {
      if (errno == EINTR) continue;
      input_ended_ = true;
      return input_end;
    }
    const ssize_t n = ::read(STDIN_FILENO, input_.data(), input_.size());
    if (n > 0) {
      input_at_ = 0;
      input_length_ = static_cast<std::size_t>(n);
      return input_[input_at_++];
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // The end of a file or pipe; EIO once a terminal has closed.
    input_ended_ = true;
    return input_end;
  }
}

void PosixTerminal::discard_input() {
  if (!input_terminal_) return;
  input_at_ = input_length_;
  tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixTerminal::pause(int milliseconds) {
  flush();
  const std::int64_t deadline = now_ms() + milliseconds;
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
  if (repaint_requested == 0) return false;
  repaint_requested = 0;
  return true;
}

void PosixTerminal::await_repaint_request(int timeout_ms) {
  flush();
  const std::int64_t deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : -1;
  for (;;) {
    resume_if_continued();
    if (repaint_requested != 0) {
      // The caller takes the request now; a later wait for a key need not
      // end early for it.
      wake_requested = 0;
      return;
    }
    struct timespec limit {};
    if (deadline >= 0) {
      const std::int64_t left = deadline - now_ms();
      if (left <= 0) return;
      limit.tv_sec = static_cast<time_t>(left / 1000);
      limit.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
    }
    // No descriptor: only the wake-up signals, let through by the mask, end
    // the wait early.
    const int ready =
        ppoll(nullptr, 0, deadline >= 0 ? &limit : nullptr, taken_over_ ? &wait_mask_ : nullptr);
    if (ready == 0) return;
    if (ready < 0 && errno != EINTR) return;
  }
}

TerminalSize PosixTerminal::size() {
  if (!output_terminal_) return {};
  struct winsize window {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0) return {};
  return {window.ws_row, window.ws_col};
}

}  // namespace korvale
