// Raw mode: the terminal settings the answer editor needs, made from a copy
// of the terminal's own, and the call that puts settings on the terminal.
#pragma once

#include <termios.h>

namespace korvale {

// Raw mode from a copy of the terminal's own settings `own`: only what the
// editor needs is changed (each flag says why in raw_mode.cpp), the output
// flags stay as they were.
struct termios raw_settings(const struct termios& own);

// Puts `settings` on the terminal `fd` at once (TCSANOW: keys typed ahead
// stay in the input, nothing waits for output to drain), again when a signal
// cut the call short. Not for signal context: a handler calls tcsetattr
// once, itself.
void apply_settings(int fd, const struct termios& settings);

}  // namespace korvale
