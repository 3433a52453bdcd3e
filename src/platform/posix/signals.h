// The signals of the POSIX terminal: the handlers, the state they share with
// the terminal, and the one record that changes the signal mask.
//
// Every signal whose default action ends the process (unless it was ignored
// at start) first gives the terminal back, then ends the process by its
// default action; so does the C++ run-time's terminate, before the report
// it writes on the error stream. The stop signal and the terminal's own
// suspend character stop it with the terminal given back; the continue
// takes the terminal again at once and asks for a repaint; a resize asks
// for a repaint. A handler's give-back puts the settings back before it
// writes, so that the screen reset, the fresh line and whatever anyone
// writes after it (the shell's report, a run-time's message) have the
// terminal's own output processing, which the program leaves off while it
// holds the terminal.
//
// Invariants:
// - What may run in a handler: the routines marked "Signal context", which
//   make async-signal-safe calls only (tcgetpgrp, getppid, tcsetattr,
//   tcflush, poll, fcntl, write, raise, sigaction, sigprocmask and the
//   sigset routines), read the settings, texts and session noted before the
//   handlers were installed, and read and set the sig_atomic_t fields of
//   HandlerState. None waits on the terminal: settings go back with TCSANOW,
//   the screen reset is one write that is dropped when the terminal takes no
//   output. Anything that needs more (getsid, the repaint) is done outside:
//   noted before, or left to the next wait of the main loop.
// - Handlers never meet halfway: each runs with every signal held, so that a
//   second signal is taken only once the first one's work on the terminal is
//   done (an ending's give-back is never undone by a continue). An ending
//   handler marks the terminal given back before it lets its own signal
//   through again, and that signal then ends the process at once.
// - Who may change the signal mask: outside the handlers, only SignalsHeld
//   (and the wait made inside one, which lets the wake signals through for
//   as long as it waits); inside, the stop handler (the stop and the continue let through while
//   the process is stopped, the mask put back after) and an ending handler
//   (its own signal let through, which ends the process).
// - When the descriptor flags change: only in a handler's write, which turns
//   O_NONBLOCK on for that one write and off again before it returns, with
//   every signal held; the shell shares the flags, and after any ending they
//   are those found at start.
// - The state is file-level (HandlerState, the signal stack, the terminate
//   handler found), as a handler can reach nothing else: there is one
//   PosixTerminal per process.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstddef>

#include "platform/posix/job_control.h"
#include "services/screen/control_sequences.h"

namespace korvale {

// What the handlers and the terminal share. The settings, the screen reset
// and the session are noted by take_over before any handler is installed,
// and only read after.
struct HandlerState {
  // The terminal's own settings, what every ending and every signal puts
  // back; raw_mode is what take_over made of them, applied again when the
  // program takes the terminal again after a stop.
  struct termios saved_settings {};
  struct termios raw_mode {};
  // The screen reset of the terminal's dialect, and the session as found.
  sequence::Joined screen_reset{};
  SessionNote session{};
  // settings_fd is the descriptor whose settings the program changes (-1
  // once they are back for good), screen_fd the terminal the screen is drawn
  // on (-1 when none, or once given back).
  volatile sig_atomic_t settings_fd = -1;
  volatile sig_atomic_t screen_fd = -1;
  // 1 while the terminal is the program's: raw mode on, the screen drawn by
  // the program. 0 while it is stopped or in the background, and once given
  // back.
  volatile sig_atomic_t terminal_held = 0;
  // Set by a resize or a continue; take_repaint_request hands it on.
  volatile sig_atomic_t repaint_requested = 0;
  // Set with it, so that a wait for a key ends early.
  volatile sig_atomic_t wake_requested = 0;
  // Counts the continues, so that a stop can tell whether it happened.
  volatile sig_atomic_t continue_count = 0;
  // Set while the suspend key stops the process.
  volatile sig_atomic_t stop_by_key = 0;
};
extern HandlerState handler_state;

// The terminal the program took: the one whose settings it changes, else the
// one it draws on; -1 when it took none or gave it back. Signal context.
int taken_terminal();

// Room for a signal number, whatever the platform numbers its signals to.
inline constexpr std::size_t signal_slots = NSIG;

// The signal handling found before install_handlers, put back by
// restore_handlers; handled marks the signals whose handling was changed.
struct HandlerSet {
  std::array<struct sigaction, signal_slots> previous_actions{};
  std::array<bool, signal_slots> handled{};
  stack_t previous_signal_stack{};
};

// The handlers of every signal that ends or stops the process (those ignored
// at start stay ignored), of the continue and of the resize, each run with
// every signal held; the ending ones on a stack of their own, so that even a
// stack overflow gives the terminal back. And the terminate handler, which
// gives the terminal back for good, every signal held, then hands on to the
// one found (the run-time's report and abort).
void install_handlers(HandlerSet& handlers);
// The handling found at install_handlers back, the signal stack and the
// terminate handler too.
void restore_handlers(HandlerSet& handlers);
// Whether install_handlers took `signal_number` over.
bool handles(const HandlerSet& handlers, int signal_number);

// The signals that cut a wait short (the resize, the continue).
sigset_t wake_signals();
// `mask` with the wake signals let through.
sigset_t with_wake_signals_through(sigset_t mask);
sigset_t every_signal();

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

}  // namespace korvale
