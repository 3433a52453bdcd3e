// KORVALE: a disc-flipping board game, one human against the computer.
#include "platform/posix/terminal_posix.h"
#include "program.h"

int main() {
  korvale::PosixTerminal terminal;
  return korvale::run(terminal);
}
