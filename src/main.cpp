// KORVALE: a disc-flipping board game, one human against the computer.
#include "program.h"
#include "services/terminal/terminal_posix.h"

int main() {
  korvale::PosixTerminal terminal;
  return korvale::run(terminal);
}
