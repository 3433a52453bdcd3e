// The last steps of a run: for the endings that reach the console (the normal
// end, a run-time error, the break) the report, the key wait and the screen
// given back; the reports of the two endings that come before the console
// exists; and the ending of a failing standard stream. Everything they write
// goes through the Terminal interface, from fixed texts and arrays: an
// ending needs no memory.
#pragma once

#include "services/ending/run_ending.h"

namespace korvale {

struct Console;
class Terminal;

// Writes what `ending` writes and gives everything back: the report of a
// run-time error or "*Break*", the key wait when both streams are terminals,
// then give_back_screen. Returns run_ending_status.
int shut_down(Console& console, const RunEnding& ending);

// What every ending leaves at a terminal: the scrolling region reset, the
// cursor shown in the terminal's own shape at the output position (under the
// size notice when that shows), the output written, the terminal's settings
// given back.
void give_back_screen(Console& console);

// Report of a failure of the platform underneath (n = 0, 2 or 3), written
// straight to the standard output; returns platform_failure_status.
int platform_failure(Terminal& terminal, int n);

// The program's data cannot be had at start: "Out of memory", nothing to give
// back since the terminal has not been touched; returns the status 0.
int startup_failure(Terminal& terminal);

// The standard output failed, or the wait for input: a failure of the
// platform underneath. The screen is given back as every ending gives it
// (while the output still works), the cursor on a fresh line; then one line
// naming the stream and the system's reason goes to the standard error.
// Returns platform_failure_status: nothing more is written to the standard
// output and there is no key wait.
int stream_failure_ending(Console& console, const StreamFailure& failure);
// The same before the console exists: the terminal given back, the line.
int stream_failure_ending(Terminal& terminal, const StreamFailure& failure);

}  // namespace korvale
