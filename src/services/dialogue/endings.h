// The last steps of every ending that reaches the console (the normal end, a
// run-time error, the break), and the two endings that come before it exists.
// Everything they write goes through the Terminal interface.
#pragma once

#include "services/ending/run_ending.h"

namespace korvale {

struct Console;
class Terminal;
struct StreamFailure;

// Writes what `ending` writes and gives everything back: the report of a
// run-time error or "*Break*", the key wait when both streams are terminals,
// the terminal's settings. Returns the process status (always 0).
int shut_down(Console& console, const RunEnding& ending);

// An ending before the console exists; run() returns its status.
struct EarlyEnding {
  int status = 0;
};

// Report of a failure of the platform underneath (n = 0, 2 or 3), written
// straight to the standard output; ends the run with status 255.
[[noreturn]] void platform_failure(Terminal& terminal, int n);

// The program's data cannot be had at start: "Out of memory", status 0, with
// nothing to give back since the terminal has not been touched.
[[noreturn]] void startup_failure(Terminal& terminal);

}  // namespace korvale

namespace korvale {

// The standard output failed, or the wait for input: a failure of the
// platform underneath. The terminal is given back, one line naming the
// stream and the system's reason goes to the standard error, and the run
// ends with status 255, returned here: nothing more is written to the
// standard output and there is no key wait.
int stream_failure_ending(Terminal& terminal, const StreamFailure& failure);

}  // namespace korvale
