#include "platform/posix/raw_mode.h"

#include <errno.h>

namespace korvale {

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
  // The program writes every byte of the screen itself, CR LF included: the
  // terminal's output processing (the scan of every byte, LF made CR LF)
  // is left off while the program holds the terminal. Every give-back puts
  // it on again before anything else is written, and the run-time's own
  // reports come after one (signals.h). Under the sanitizers, whose reports
  // end the process with no signal and nothing before them that could give
  // the terminal back, the output flags stay as they were.
#if !defined(KORVALE_REPORTS_WITHOUT_GIVE_BACK)
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
#endif
  return raw;
}

void apply_settings(int fd, const struct termios& settings) {
  while (tcsetattr(fd, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

}  // namespace korvale
