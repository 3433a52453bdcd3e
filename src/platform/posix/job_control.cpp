/*
 * Checks the kernel's current foreground group and parent against ids noted once beforehand.
 */
#include "platform/posix/job_control.h"

#include <termios.h>
#include <unistd.h>

namespace korvale {

// If getsid(parent) fails, its -1 matches no session, so the parent counts as outside.
SessionNote note_session() {
  const pid_t parent = getppid();
  return {getpgrp(), parent, getsid(parent) == getsid(0)};
}

// A failed tcgetpgrp (-1) counts as foreground.
bool in_foreground(int fd, const SessionNote& note) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == note.group;
}

bool shell_can_continue(const SessionNote& note) {
  return note.parent_in_session && getppid() == note.parent;
}

}  // namespace korvale
