// Job control: whether the terminal is the program's (the foreground rule),
// and whether a shell could continue the program after a stop. Marked
// "Signal context" where a signal handler calls it: those use only
// async-signal-safe calls.
#pragma once

#include <sys/types.h>

namespace korvale {

// What the foreground rule and a stop need to know of the session, noted
// once outside signal context (getsid is not async-signal-safe): the
// program's process group (fixed once the program runs: no other process
// may move it after its exec, and it moves itself nowhere), the parent found
// at the note, and whether it was in the program's session.
struct SessionNote {
  pid_t group = -1;
  pid_t parent = -1;
  bool parent_in_session = false;
};
SessionNote note_session();

// Whether the process may use the terminal on `fd`: it is in the terminal's
// foreground (its foreground process group is the program's, as `note`
// holds it), or the terminal has no job control. A process continued in the
// background leaves the terminal to the shell. Signal context.
bool in_foreground(int fd, const SessionNote& note);

// Whether a job-control shell could continue this process after a stop: its
// parent is in its session (the shell itself, or a program the shell
// started). A process whose parent is outside the session, or has gone (its
// new parent is a reaper, which no shell is), is in no shell's jobs. Signal
// context.
bool shell_can_continue(const SessionNote& note);

}  // namespace korvale
