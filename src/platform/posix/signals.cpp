#include "platform/posix/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <string_view>

namespace korvale {

HandlerState handler_state;

namespace {

// The handlers of the signals that end the process run on this stack.
alignas(16) char signal_stack[65536];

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

// The signals that cut a wait short: a resize, a continue.
constexpr int wake_signal_numbers[] = {SIGWINCH, SIGCONT};

// One write of `text` that never waits: when the terminal takes no more
// output (nobody reads it), the bytes are dropped. The descriptor's flags
// are put back at once, as the shell shares them; the handler runs with
// every signal held, so nothing else sees them changed. Signal context.
void write_without_waiting(int fd, std::string_view text) {
  struct pollfd writable {
    fd, POLLOUT, 0
  };
  if (poll(&writable, 1, 0) != 1 || (writable.revents & POLLOUT) == 0) return;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const ssize_t written = ::write(fd, text.data(), text.size());
  static_cast<void>(written);
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags);
}

// How a handler leaves the terminal.
enum class Leaving {
  for_a_stop_by_key,  // the keys typed after the suspend key are the shell's
  for_a_stop,         // keys typed for the program and not read go
  for_good,           // the same, and the cursor on a fresh line
};

// Puts the terminal's own settings and screen state back, if the program
// holds the terminal. The descriptors stay noted, so that a continue can take
// the terminal over again. Signal context.
void give_back_from_signal(Leaving leaving) {
  HandlerState& state = handler_state;
  if (state.terminal_held == 0) return;
  state.terminal_held = 0;
  const int fd = state.settings_fd;
  if (fd >= 0 && in_foreground(fd, state.session)) {
    if (leaving != Leaving::for_a_stop_by_key) tcflush(fd, TCIFLUSH);
    tcsetattr(fd, TCSANOW, &state.saved_settings);
  }
  const int out = state.screen_fd;
  if (out >= 0 && in_foreground(out, state.session)) {
    write_without_waiting(out, state.screen_reset.text());
    // After an ending the cursor stands at the start of a fresh line below
    // the text, as after the normal end: what the shell writes next (its
    // report of the signal, its prompt) does not join the game's last line.
    if (leaving == Leaving::for_good) write_without_waiting(out, sequence::fresh_line);
  }
}

// The terminal taken again after a stop or a stop that did not happen: raw
// mode at once when the process is in the foreground, even while it is busy,
// so that keys typed meanwhile arrive as keys; a repaint asked for either
// way. In the background the terminal stays the shell's; the next wait takes
// it once the process is in the foreground. Signal context.
void take_again_from_signal() {
  HandlerState& state = handler_state;
  const int fd = taken_terminal();
  if (fd >= 0 && in_foreground(fd, state.session)) {
    if (state.settings_fd >= 0) tcsetattr(state.settings_fd, TCSANOW, &state.raw_mode);
    state.terminal_held = 1;
  }
  state.repaint_requested = 1;
  state.wake_requested = 1;
}

// A signal that ends the process. Every signal is held (the handler's mask):
// the terminal goes back and is marked given back, and only then the
// signal's own default action (the handler was reset on entry) is let
// through, which ends the process before any other signal is taken. Signal
// context.
void on_ending_signal(int signal_number) {
  give_back_from_signal(Leaving::for_good);
  handler_state.settings_fd = -1;
  handler_state.screen_fd = -1;
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  raise(signal_number);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
}

// The terminate handler found at install_handlers, which the program's
// hands on to.
std::terminate_handler terminate_found = nullptr;

// The C++ run-time ends the process: the terminal goes back for good, as at
// an ending signal, before the run-time's own report is written; the abort
// that follows finds it given back.
void on_terminate() {
  {
    const SignalsHeld held(every_signal());
    give_back_from_signal(Leaving::for_good);
    handler_state.settings_fd = -1;
    handler_state.screen_fd = -1;
  }
  if (terminate_found != nullptr) terminate_found();
  std::abort();
}

// Stops the process as its stop signal's default action does, with the
// terminal given back; the continue handler takes it again. The kernel
// drops that default action in an orphaned process group, where no
// job-control shell could continue the process; the stop is then not taken
// either, and the terminal is taken again at once. The one exception is a
// process whose parent is outside its session (a terminal emulator or a
// harness that started the session): that parent sees the stop and can
// continue it, so a stop signal from outside stops the process anyway.
// Runs with every signal held but the stop and the continue while it waits.
// Signal context.
void stop_process() {
  HandlerState& state = handler_state;
  give_back_from_signal(state.stop_by_key != 0 ? Leaving::for_a_stop_by_key : Leaving::for_a_stop);
  const sig_atomic_t continues_before = state.continue_count;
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
  // (The suspend key stops only where a shell could continue: suspend
  // looked first.)
  if (state.continue_count == continues_before && !shell_can_continue(state.session)) {
    raise(SIGSTOP);
  }
  sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (state.continue_count == continues_before) take_again_from_signal();
}

// Signal context.
void on_stop_signal(int) {
  const int saved_errno = errno;
  stop_process();
  errno = saved_errno;
}

// The program continues after a stop; the screen is drawn again at the next
// wait for a key. Signal context.
void on_continue_signal(int) {
  const int saved_errno = errno;
  handler_state.continue_count = handler_state.continue_count + 1;
  take_again_from_signal();
  errno = saved_errno;
}

// Signal context.
void on_resize_signal(int) {
  handler_state.repaint_requested = 1;
  handler_state.wake_requested = 1;
}

// Installs `handler` for `signal_number`, every signal held while it runs,
// noting the handling found; one ignored at start stays ignored when
// `unless_ignored`. One call installs the handler and notes the handling
// found; an ignored one is put back at once. Called with every signal held:
// the signal cannot come in between, and putting SIG_IGN back drops it if
// it came.
void handle(HandlerSet& handlers, int signal_number, void (*handler)(int), int flags,
            bool unless_ignored) {
  const auto slot = static_cast<std::size_t>(signal_number);
  if (slot >= signal_slots) return;
  struct sigaction& previous = handlers.previous_actions[slot];
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = flags;
  if (sigaction(signal_number, &action, &previous) != 0) return;
  if (unless_ignored && previous.sa_handler == SIG_IGN) {
    sigaction(signal_number, &previous, nullptr);
    return;
  }
  handlers.handled[slot] = true;
}

}  // namespace

int taken_terminal() {
  const HandlerState& state = handler_state;
  return state.settings_fd >= 0 ? static_cast<int>(state.settings_fd)
                                : static_cast<int>(state.screen_fd);
}

void install_handlers(HandlerSet& handlers) {
  const SignalsHeld held(every_signal());
  stack_t stack{};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof signal_stack;
  sigaltstack(&stack, &handlers.previous_signal_stack);
  // A signal ignored at start (as under nohup) stays ignored.
  const int ending_flags = static_cast<int>(SA_RESETHAND | SA_ONSTACK);
  for (const int signal_number : ending_signals) {
    handle(handlers, signal_number, on_ending_signal, ending_flags, true);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    handle(handlers, signal_number, on_ending_signal, ending_flags, true);
  }
  handle(handlers, SIGTSTP, on_stop_signal, SA_RESTART, true);
  handle(handlers, SIGCONT, on_continue_signal, SA_RESTART, false);
  handle(handlers, SIGWINCH, on_resize_signal, SA_RESTART, false);
  terminate_found = std::set_terminate(on_terminate);
}

void restore_handlers(HandlerSet& handlers) {
  for (std::size_t slot = 0; slot < signal_slots; ++slot) {
    if (!handlers.handled[slot]) continue;
    sigaction(static_cast<int>(slot), &handlers.previous_actions[slot], nullptr);
    handlers.handled[slot] = false;
  }
  sigaltstack(&handlers.previous_signal_stack, nullptr);
  if (terminate_found != nullptr) {
    std::set_terminate(terminate_found);
    terminate_found = nullptr;
  }
}

bool handles(const HandlerSet& handlers, int signal_number) {
  const auto slot = static_cast<std::size_t>(signal_number);
  return slot < signal_slots && handlers.handled[slot];
}

sigset_t wake_signals() {
  sigset_t wake;
  sigemptyset(&wake);
  for (const int signal_number : wake_signal_numbers) sigaddset(&wake, signal_number);
  return wake;
}

sigset_t with_wake_signals_through(sigset_t mask) {
  for (const int signal_number : wake_signal_numbers) sigdelset(&mask, signal_number);
  return mask;
}

sigset_t every_signal() {
  sigset_t all;
  sigfillset(&all);
  return all;
}

}  // namespace korvale
