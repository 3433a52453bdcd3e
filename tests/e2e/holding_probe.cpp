// A probe for the end-to-end tests: the POSIX terminal taken over, a line of
// screen text written, then, as the first key typed says, what else writes
// to the error stream while the terminal is held:
//   e  two lines of the terminal's own error report, then a last screen
//      line, and the terminal given back;
//   t  the C++ run-time's terminate, with an exception in flight.
#include <exception>
#include <stdexcept>

#include "platform/posix/terminal_posix.h"

int main() {
  korvale::PosixTerminal terminal;
  terminal.take_over();
  terminal.write("game text\r\n");
  terminal.flush();
  const int key = terminal.read_byte(-1);
  if (key == 'e') {
    terminal.write_error_line("first");
    terminal.write_error_line("second");
    terminal.write("end\r\n");
    terminal.flush();
    terminal.give_back();
    return 0;
  }
  if (key == 't') {
    try {
      throw std::runtime_error("probe");
    } catch (...) {
      std::terminate();
    }
  }
  return 2;
}
