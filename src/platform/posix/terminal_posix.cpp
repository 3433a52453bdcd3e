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
//
// Signals. Every signal whose default action ends the process (unless it was
// ignored at start) first gives the terminal back, then ends the process by
// its default action. The stop signal and the terminal's own suspend
// character stop it with the terminal given back; the continue takes the
// terminal again at once and asks for a repaint. The handlers never wait on
// the terminal: the settings go back with TCSANOW, the screen reset is one
// write that is dropped when the terminal takes no output.
//
// Handlers never meet halfway: each runs with every signal held, so that a
// second signal is taken only once the first one's work on the terminal is
// done (an ending's give-back is never undone by a continue, a descriptor
// flag a handler turns on for its write is off again before anything else
// runs). An ending handler marks the terminal given back before it lets its
// own signal through again, and that signal then ends the process at once.
//
// The foreground. The terminal is the program's only while its process group
// is the terminal's foreground group. Continued in the background (`bg`, or
// a continue signal while the shell has the terminal), the program changes
// nothing: the first time it would draw or read it stops, as the kernel stops
// a job that reads its terminal from the background, and takes the terminal
// again, repainting it, once a continue finds it in the foreground.
#include "platform/posix/terminal_posix.h"

#include <errno.h>
#include <fcntl.h>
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

namespace korvale {

namespace {

// The terminal's own settings, noted by take_over; what every ending and every
// signal puts back. raw_mode is what take_over made of them, applied again
// when the program takes the terminal again after a stop.
struct termios saved_settings;
struct termios raw_mode;

// The state a signal handler may look at. settings_fd is the descriptor whose
// settings the program changes (-1 once they are back for good), screen_fd
// the terminal the screen is drawn on (-1 when none, or once given back).
volatile sig_atomic_t settings_fd = -1;
volatile sig_atomic_t screen_fd = -1;
volatile sig_atomic_t screen_is_linux_console = 0;
// 1 while the terminal is the program's: raw mode on, the screen drawn by the
// program. 0 while it is stopped or in the background, and once given back.
volatile sig_atomic_t terminal_held = 0;
// Set by a resize or a continue; take_repaint_request hands it on.
volatile sig_atomic_t repaint_requested = 0;
// Set with it, so that a wait for a key ends early.
volatile sig_atomic_t wake_requested = 0;
// Counts the continues, so that a stop can tell whether it happened.
volatile sig_atomic_t continue_count = 0;
// Set while the suspend key stops the process.
volatile sig_atomic_t stop_by_key = 0;

// The handlers of the signals that end the process run on a stack of their
// own, so that even a stack overflow gives the terminal back.
alignas(16) char signal_stack[65536];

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
// After an ending the cursor stands at the start of a fresh line below the
// text, as after the normal end: what the shell writes next (its report of
// the signal, its prompt) does not join the game's last line.
constexpr char fresh_line[] = "\r\n";

// Every signal whose default action ends the process, the real-time signals
// apart (their numbers are known only at run time). SIGKILL cannot be
// caught.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF,
#if defined(SIGIO)
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
    SIGSYS,
};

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
  // Ctrl-C (3) and Ctrl-\ (28) are keys, not signals; the suspend character
  // arrives as a byte too, and read_byte stops the program for it.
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

// Puts `settings` on the terminal at once (TCSANOW: keys typed ahead stay
// in the input, nothing waits for output to drain), again when a signal
// cut the call short.
void apply_settings(int fd, const struct termios& settings) {
  while (tcsetattr(fd, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

// The terminal the program took: the one whose settings it changes, else the
// one it draws on; -1 when it took none or gave it back.
int taken_terminal() {
  return settings_fd >= 0 ? static_cast<int>(settings_fd) : static_cast<int>(screen_fd);
}

// Whether the process may use the terminal on `fd`: it is in the terminal's
// foreground, or the terminal has no job control. A process continued in the
// background leaves the terminal to the shell.
bool in_foreground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

// Whether a job-control shell could continue this process after a stop: its
// parent is in its session (the shell itself, or a program the shell
// started). A process whose parent is outside the session, or has gone, is
// in no shell's jobs.
bool shell_can_continue() {
  return getsid(getppid()) == getsid(0);
}

// One write of `text` that never waits, for the signal handlers: when the
// terminal takes no more output (nobody reads it), the bytes are dropped.
// The descriptor's flags are put back at once, as the shell shares them; the
// handler runs with every signal held, so nothing else sees them changed.
void write_without_waiting(int fd, const char* text, std::size_t length) {
  struct pollfd writable {
    fd, POLLOUT, 0
  };
  if (poll(&writable, 1, 0) != 1 || (writable.revents & POLLOUT) == 0) return;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const ssize_t written = ::write(fd, text, length);
  static_cast<void>(written);
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags);
}

// How a handler leaves the terminal.
enum class Leaving {
  for_a_stop_by_key,  // the keys typed after the suspend key are the shell's
  for_a_stop,         // keys typed for the program and not read go
  for_good,           // the same, and the cursor on a fresh line
};

// Puts the terminal's own settings and screen state back from a signal
// handler, if the program holds the terminal: async-signal-safe calls only,
// none of them waiting for the terminal. The descriptors stay noted, so that
// a continue can take the terminal over again.
void give_back_from_signal(Leaving leaving) {
  if (terminal_held == 0) return;
  terminal_held = 0;
  const int fd = settings_fd;
  if (fd >= 0 && in_foreground(fd)) {
    if (leaving != Leaving::for_a_stop_by_key) tcflush(fd, TCIFLUSH);
    tcsetattr(fd, TCSANOW, &saved_settings);
  }
  const int out = screen_fd;
  if (out >= 0 && in_foreground(out)) {
    if (screen_is_linux_console != 0) {
      write_without_waiting(out, screen_reset_linux, sizeof screen_reset_linux - 1);
    } else {
      write_without_waiting(out, screen_reset_xterm, sizeof screen_reset_xterm - 1);
    }
    if (leaving == Leaving::for_good) write_without_waiting(out, fresh_line, sizeof fresh_line - 1);
  }
}

// The terminal taken again from a signal handler, after a stop or a stop
// that did not happen: raw mode at once when the process is in the
// foreground, even while it is busy, so that keys typed meanwhile arrive as
// keys; a repaint asked for either way. In the background the terminal stays
// the shell's; the next wait takes it once the process is in the foreground.
void take_again_from_signal() {
  const int fd = taken_terminal();
  if (fd >= 0 && in_foreground(fd)) {
    if (settings_fd >= 0) tcsetattr(settings_fd, TCSANOW, &raw_mode);
    terminal_held = 1;
  }
  repaint_requested = 1;
  wake_requested = 1;
}

// A signal that ends the process. Every signal is held (the handler's mask):
// the terminal goes back and is marked given back, and only then the
// signal's own default action (the handler was reset on entry) is let
// through, which ends the process before any other signal is taken.
void on_ending_signal(int signal_number) {
  give_back_from_signal(Leaving::for_good);
  settings_fd = -1;
  screen_fd = -1;
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  raise(signal_number);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
}

// Stops the process as its stop signal's default action does, with the
// terminal given back; the continue handler takes it again. The kernel
// drops that default action in an orphaned process group, where no
// job-control shell could continue the process; the stop is then not taken
// either, and the terminal is taken again at once. The one exception is a
// process whose parent is outside its session (a terminal emulator or a
// harness that started the session): that parent sees the stop and can
// continue it, so a stop signal from outside stops the process anyway.
// Async-signal-safe; runs with every signal held but the stop and the
// continue while it waits.
void stop_process() {
  give_back_from_signal(stop_by_key != 0 ? Leaving::for_a_stop_by_key : Leaving::for_a_stop);
  const sig_atomic_t continues_before = continue_count;
  struct sigaction ours {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGTSTP, &default_action, &ours);
  sigset_t stop_and_continue;
  sigemptyset(&stop_and_continue);
  sigaddset(&stop_and_continue, SIGTSTP);
  sigaddset(&stop_and_continue, SIGCONT);
  sigset_t mask_before;
  sigprocmask(SIG_UNBLOCK, &stop_and_continue, &mask_before);
  raise(SIGTSTP);
  if (continue_count == continues_before && stop_by_key == 0 && !shell_can_continue()) {
    raise(SIGSTOP);
  }
  sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (continue_count == continues_before) take_again_from_signal();
}

void on_stop_signal(int) {
  const int saved_errno = errno;
  stop_process();
  errno = saved_errno;
}

// The program continues after a stop; the screen is drawn again at the next
// wait for a key.
void on_continue_signal(int) {
  const int saved_errno = errno;
  continue_count = continue_count + 1;
  take_again_from_signal();
  errno = saved_errno;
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

// Whether poll tells when `fd` has input: a terminal, a pipe, a socket with
// a peer. A listening socket or an epoll descriptor never becomes readable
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

// The signals in `which` held for the life of the record, the mask found
// before put back at its end: outside the handlers, the one place the
// program changes its signal mask.
class SignalsHeld {
 public:
  explicit SignalsHeld(const sigset_t& which) { sigprocmask(SIG_BLOCK, &which, &before_); }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  // The mask as it was, for a wait that lets the held signals through.
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_{};
};

sigset_t every_signal() {
  sigset_t all;
  sigfillset(&all);
  return all;
}

}  // namespace

PosixTerminal::PosixTerminal()
    : input_terminal_(isatty(STDIN_FILENO) == 1),
      output_terminal_(isatty(STDOUT_FILENO) == 1),
      input_polled_(poll_shows_input(STDIN_FILENO)) {
  // The whole output buffer is the room append fills.
  put_at_ = output_.data();
  put_end_ = output_.data() + output_.size();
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
  terminal_held = 0;
  screen_is_linux_console = linux_console_ ? 1 : 0;
  const bool have_settings = input_terminal_ && tcgetattr(STDIN_FILENO, &saved_settings) == 0;
  if (have_settings) {
    raw_mode = raw_settings(saved_settings);
    settings_fd = STDIN_FILENO;
    if ((saved_settings.c_lflag & ISIG) != 0 && saved_settings.c_cc[VSUSP] != _POSIX_VDISABLE) {
      suspend_character_ = saved_settings.c_cc[VSUSP];
    }
  }
  if (output_terminal_) screen_fd = STDOUT_FILENO;

  sigemptyset(&wake_signals_);
  sigaddset(&wake_signals_, SIGWINCH);
  sigaddset(&wake_signals_, SIGCONT);

  stack_t stack{};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof signal_stack;
  sigaltstack(&stack, &previous_signal_stack_);

  // A signal ignored at start (as under nohup) stays ignored. Every handler
  // runs with every signal held.
  const auto handle = [this](int signal_number, void (*handler)(int), int flags,
                             bool unless_ignored) {
    const auto slot = static_cast<std::size_t>(signal_number);
    if (slot >= signal_slots) return;
    struct sigaction& previous = previous_actions_[slot];
    if (sigaction(signal_number, nullptr, &previous) != 0) return;
    if (unless_ignored && previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = flags;
    if (sigaction(signal_number, &action, nullptr) == 0) handled_[slot] = true;
  };
  const int ending_flags = static_cast<int>(SA_RESETHAND | SA_ONSTACK);
  for (const int signal_number : ending_signals) {
    handle(signal_number, on_ending_signal, ending_flags, true);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    handle(signal_number, on_ending_signal, ending_flags, true);
  }
  handle(SIGTSTP, on_stop_signal, SA_RESTART, true);
  handle(SIGCONT, on_continue_signal, SA_RESTART, false);
  handle(SIGWINCH, on_resize_signal, SA_RESTART, false);

  // Started in the background, the program takes the terminal once it is
  // in the foreground. Nothing is drawn yet, so nothing asks for a repaint.
  hold_terminal(SIGTTOU);
  repaint_requested = 0;
  wake_requested = 0;
}

void PosixTerminal::give_back() {
  if (!taken_over_) return;
  // What the screen shows goes out first, while the terminal is still the
  // program's; in the background it is dropped.
  if (!output_failed_ && (terminal_held != 0 || !output_terminal_) && !write_out()) {
    output_failed_ = true;
  }
  {
    // The settings go back before they are marked as given back, with the
    // signals held meanwhile: one that comes now is taken under the handling
    // found at start, once the terminal is the shell's again.
    const SignalsHeld held(every_signal());
    const int fd = settings_fd;
    if (fd >= 0 && terminal_held != 0 && in_foreground(fd)) {
      // Keys not read by the program do not leak into the shell.
      tcflush(fd, TCIFLUSH);
      apply_settings(fd, saved_settings);
    }
    terminal_held = 0;
    settings_fd = -1;
    screen_fd = -1;
    for (std::size_t slot = 0; slot < signal_slots; ++slot) {
      if (!handled_[slot]) continue;
      sigaction(static_cast<int>(slot), &previous_actions_[slot], nullptr);
      handled_[slot] = false;
    }
    sigaltstack(&previous_signal_stack_, nullptr);
  }
  get_at_ = get_end_ = nullptr;
  input_at_ = input_length_;
  suspend_character_ = -1;
  taken_over_ = false;
}

bool PosixTerminal::hold_terminal(int stop_signal) {
  for (;;) {
    const int fd = taken_terminal();
    if (fd < 0) return true;
    if (in_foreground(fd)) {
      const SignalsHeld held(every_signal());
      if (terminal_held == 0) {
        if (settings_fd >= 0) apply_settings(settings_fd, raw_mode);
        terminal_held = 1;
        repaint_requested = 1;
      }
      return true;
    }
    // The whole process group stops, as the kernel stops it for a read from
    // the background; the kernel does not stop an orphaned group, which no
    // shell could bring back to the foreground.
    const sig_atomic_t continues_before = continue_count;
    kill(0, stop_signal);
    if (continue_count == continues_before) return false;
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
  // Nothing is drawn from the background; where no shell could bring the
  // program to the foreground again, its screen output is dropped.
  if (output_failed_ || (output_terminal_ && !hold_terminal(SIGTTOU))) {
    put_at_ = output_.data();
    return;
  }
  if (write_out()) return;
  output_failed_ = true;
  throw StreamFailure{StreamFailure::Stream::output, output_error_};
}

void PosixTerminal::write_error_line(std::string_view line) {
  std::array<char, 256> text{};
  const std::size_t length = std::min(line.size(), text.size() - 1);
  std::memcpy(text.data(), line.data(), length);
  text[length] = '\n';
  for (;;) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), length + 1);
    if (!(n < 0 && errno == EINTR)) break;
  }
}

void PosixTerminal::suspend() {
  // What the screen shows goes out before the terminal is given back.
  flush();
  if (!handled_[static_cast<std::size_t>(SIGTSTP)] || !shell_can_continue()) return;
  const sig_atomic_t continues_before = continue_count;
  stop_by_key = 1;
  // The whole process group, as the terminal itself would signal it: a
  // program that started this one (make, a script) stops with it, and the
  // shell sees the job stopped. A stop that does not happen takes the
  // terminal again and asks for a repaint (stop_process).
  kill(0, SIGTSTP);
  stop_by_key = 0;
  // Keys read together with the suspend character were typed after it, for
  // the shell: they do not come back as answers.
  if (continue_count != continues_before) input_at_ = input_length_;
}

bool PosixTerminal::woken(int timeout_ms) {
  wake_requested = 0;
  return timeout_ms >= 0;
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

PosixTerminal::Wait PosixTerminal::wait_for_input(std::int64_t deadline) {
  if (!input_polled_) return Wait::ready;
  struct pollfd readable {
    STDIN_FILENO, POLLIN, 0
  };
  const Wait wait = wait_unless(wake_requested, &readable, 1, deadline);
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

int PosixTerminal::wait_byte(int timeout_ms) {
  take_back_lent_input();
  const std::int64_t deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : -1;
  for (;;) {
    if (input_at_ < input_length_) {
      const unsigned char byte = input_[input_at_++];
      if (static_cast<int>(byte) != suspend_character_) {
        lend_input();
        return byte;
      }
      suspend();
      if (woken(timeout_ms)) return input_timeout;
      continue;
    }
    flush();
    if (input_ended_) return input_end;
    // A terminal no shell could bring back to the foreground is gone for
    // the program, as a closed one is.
    if (input_terminal_ && !hold_terminal(SIGTTIN)) return input_end;
    const Wait wait = wait_for_input(deadline);
    if (wait == Wait::flagged) {
      if (woken(timeout_ms)) return input_timeout;
      continue;
    }
    if (wait == Wait::timed_out) return input_timeout;
    if (wait == Wait::interrupted) continue;
    if (read_input() == input_end) return input_end;
  }
}

void PosixTerminal::discard_input() {
  if (!input_terminal_) return;
  get_at_ = get_end_ = nullptr;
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
    // The terminal is watched for a hang-up (no event asked for: poll
    // reports one anyway), so that a closed terminal ends the wait even when
    // no hang-up signal comes.
    struct pollfd terminal {
      screen_fd >= 0 ? static_cast<int>(screen_fd) : STDIN_FILENO, 0, 0
    };
    const Wait wait = wait_unless(repaint_requested, &terminal, poll_refused_ ? 0 : 1, deadline);
    if (wait == Wait::flagged) {
      // The caller takes the request now; a later wait for a key need not
      // end early for it.
      wake_requested = 0;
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
  const SignalsHeld held(taken_over_ ? wake_signals_ : none);
  if (flag != 0) return Wait::flagged;
  struct timespec limit {};
  if (deadline >= 0) {
    const std::int64_t left = std::max<std::int64_t>(0, deadline - now_ms());
    limit.tv_sec = static_cast<time_t>(left / 1000);
    limit.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
  }
  sigset_t wait_mask = held.before();
  sigdelset(&wait_mask, SIGWINCH);
  sigdelset(&wait_mask, SIGCONT);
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
