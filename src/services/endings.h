// The ways a run ends. None of the ending operations returns to its caller:
// each throws a RunEnding, which unwinds every frame to the one catch in
// run() (program.cpp). That catch writes what the ending writes and calls
// shut_down, so every ending gives the terminal back the same way.
#pragma once

#include <cstdint>

namespace korvale {

struct Console;

// Where a failing operation stands: the code unit and the place within it,
// written as hhhh:hhhh in the run-time error report.
enum class CodeUnit : std::uint16_t {
  game = 0x1A2F,
  console = 0x1C04,
  numeric = 0x1D3E,
  line_editor = 0x1E71,
};

struct Location {
  CodeUnit unit = CodeUnit::game;
  std::uint16_t place = 0;
};

// error_code of the break ending and of a start-up failure.
inline constexpr std::uint16_t break_code = 0x800D;
inline constexpr std::uint16_t startup_failure_code = 0x9802;

// Error numbers raised by this program.
namespace error {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int division_by_zero = 11;
inline constexpr int type_mismatch = 13;
inline constexpr int out_of_string_space = 14;
inline constexpr int string_formula_too_complex = 16;
inline constexpr int internal_error = 51;  // a broken invariant of the program itself
inline constexpr int input_past_end_of_file = 62;
}  // namespace error

// What is thrown. error_code is 0 for the normal end, the error number for a
// run-time error, break_code for the break.
struct RunEnding {
  std::uint16_t error_code = 0;
  Location where{};
};

// The run-time error `number` (1..255) ends the run.
[[noreturn]] void raise_error(int number, Location where = {});

// The normal end, after "THANKS FOR PLAYING".
[[noreturn]] void end_program();

// The break ending: the line reader took Ctrl-C (code 3).
[[noreturn]] void break_program();

// Writes what `ending` writes and gives everything back: the report of a
// run-time error or "*Break*", the key wait when both streams are terminals,
// the terminal's settings. Returns the process status (always 0).
int shut_down(Console& console, const RunEnding& ending);

// Report of a failure of the platform underneath (n = 0, 2 or 3), written
// straight to the standard output before the console exists. Status 255.
[[noreturn]] void platform_failure(int n);

// The start-up failure of step 3: "Out of memory", status 0.
[[noreturn]] void startup_failure();

}  // namespace korvale
