#include "platform/posix/job_control.h"

#include <termios.h>
#include <unistd.h>

namespace korvale {

bool in_foreground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

SessionNote note_session() {
  const pid_t parent = getppid();
  return {parent, getsid(parent) == getsid(0)};
}

bool shell_can_continue(const SessionNote& note) {
  return note.parent_in_session && getppid() == note.parent;
}

}  // namespace korvale
