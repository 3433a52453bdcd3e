// How a run ends, as values that every layer can raise. A RunEnding is the
// normal end, a run-time error with its number and location, or the break:
// none of the operations below returns to its caller, each throws one, which
// unwinds every frame to the one catch in run_game (program.cpp); that catch
// hands it to shut_down, so every ending gives the terminal back the same way.
// A StreamFailure is the platform underneath failing (the standard output or
// the wait for input); run_game catches it too, from anywhere, the endings
// included. The endings before the game (the platform failure, the start-up
// failure) throw nothing: start_run returns their status at once.
// This unit depends on nothing else of the program.
#pragma once

#include <cstdint>

namespace korvale {

// The code unit in which a failing operation stands: the first group of the
// hhhh:hhhh written in the run-time error report.
enum class CodeUnit : std::uint16_t {
  game = 0x1A2F,
  console = 0x1C04,
  numeric = 0x1D3E,
  line_editor = 0x1E71,
};

// A failing operation's code unit and its place within it.
struct Location {
  CodeUnit unit = CodeUnit::game;
  std::uint16_t place = 0;

  friend bool operator==(const Location&, const Location&) = default;
};

// Every place that raises a run-time error, in one table, so that each report
// names one operation and no two operations share a location.
namespace place {
inline constexpr Location first_chars_count{CodeUnit::console, 0x0011};
inline constexpr Location last_chars_count{CodeUnit::console, 0x0012};
inline constexpr Location number_overflow{CodeUnit::numeric, 0x0101};
inline constexpr Location percent_mismatch{CodeUnit::numeric, 0x0102};
inline constexpr Location ampersand_mismatch{CodeUnit::numeric, 0x0103};
inline constexpr Location store_overflow{CodeUnit::numeric, 0x0201};
inline constexpr Location index_overflow{CodeUnit::numeric, 0x0202};
inline constexpr Location input_ended{CodeUnit::line_editor, 0x0001};
inline constexpr Location heap_exhausted{CodeUnit::game, 0x0E01};
inline constexpr Location broken_invariant{CodeUnit::game, 0x3301};
}  // namespace place

// Error numbers raised by this program.
namespace error {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int type_mismatch = 13;
inline constexpr int out_of_string_space = 14;
inline constexpr int internal_error = 51;  // a broken invariant of the program itself
inline constexpr int input_past_end_of_file = 62;
}  // namespace error

// The error code of the break ending.
inline constexpr std::uint16_t break_program_code = 0x800D;

enum class EndingKind : std::uint8_t { normal, run_time_error, break_program };

// The process status of every RunEnding: the normal end, a run-time error and
// the break all end with 0.
inline constexpr int run_ending_status = 0;

// What is thrown.
struct RunEnding {
  EndingKind kind = EndingKind::normal;
  int error_number = 0;  // 1..255 for a run-time error, 0 otherwise
  Location where{};

  // The 16-bit word that records why the run ends: 0 for the normal end, the
  // error number for a run-time error, break_program_code for the break. Any code
  // other than 0 asks for the key wait.
  std::uint16_t error_code() const;
};

// The run-time error `number` (1..255) ends the run.
[[noreturn]] void raise_error(int number, Location where);

// The normal end, after "THANKS FOR PLAYING".
[[noreturn]] void end_program();

// The break ending: the line reader took Ctrl-C (code 3).
[[noreturn]] void break_program();

// The platform underneath failed: the standard output refused a write (a
// full disk, an I/O error, a reader that has gone with SIGPIPE ignored), or
// the wait for input failed in a way no end of input explains, or the
// terminal hung up while the program waited for a repaint. A Terminal throws
// it once, from write, flush, pause, read_byte or await_repaint_request, and
// drops every later output; the run then ends with platform_failure_status
// and one line on the standard error. `error` is the errno value.
struct StreamFailure {
  enum class Stream : unsigned char { input, output };
  Stream stream = Stream::output;
  int error = 0;
};

// The process status after a failure of the platform underneath.
inline constexpr int platform_failure_status = 255;

}  // namespace korvale
