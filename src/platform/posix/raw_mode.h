// Raw mode: the terminal settings the answer editor needs, made from a copy
// of the terminal's own, and the call that puts settings on the terminal.
#pragma once

#include <termios.h>

namespace korvale {

// Raw mode from a copy of the terminal's own settings `own`: only what the
// editor and the screen need is changed (each flag says why in
// raw_mode.cpp): keys one at a time, unechoed, and the output as written.
struct termios raw_settings(const struct termios& own);

// A build whose run-time reports end the process without a signal (the
// sanitizers): nothing could give the terminal back before such a report.
#if defined(__SANITIZE_ADDRESS__)
#define KORVALE_REPORTS_WITHOUT_GIVE_BACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KORVALE_REPORTS_WITHOUT_GIVE_BACK 1
#endif
#endif

// Puts `settings` on the terminal `fd` at once (TCSANOW: keys typed ahead
// stay in the input, nothing waits for output to drain), again when a signal
// cut the call short. Not for signal context: a handler calls tcsetattr
// once, itself.
void apply_settings(int fd, const struct termios& settings);

}  // namespace korvale
