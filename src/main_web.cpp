// KORVALE in a web page: the same run on the page's terminal, whose host is
// told the exit status once the run has ended.
#include "platform/web/terminal_web.h"
#include "program.h"

int main() {
  korvale::WebTerminal terminal;
  const int status = korvale::run(terminal);
  terminal.report_exit(status);
  return status;
}
