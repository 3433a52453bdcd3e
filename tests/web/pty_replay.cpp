// The native program behind a pseudo-terminal, played from a script of
// steps, for the differential against the web build: writes every byte the
// program wrote and the final screen (libvterm's), so that the same steps
// played into the web build can be compared with them.
//
//   korvale_pty_replay PROGRAM STEPS OUTPUT SCREEN
//
// STEPS has one step a line: "send HEX" types the bytes (reading the
// program's output meanwhile, so that a program answering keys with output
// goes on taking them), "until HEX" waits until the text stands on the
// screen, "cursor N" until the cursor is in column N. After the last step
// the run is ended as a player would: a key once "Hit any key to return to
// system" shows, again until the program has ended. SCREEN gets the 25
// rows, then the cursor (row, column, shown, shape), the bells and the exit
// status. The status of the replay itself is 1 when a wait ran out of time
// or the program took no more keys.
#include <termios.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_session.h"

namespace {

using korvale::testing::PtySession;
using korvale::testing::VtermScreen;

constexpr int wait_ms = 20000;
constexpr const char* key_wait_text = "Hit any key to return to system";

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

bool contains(const VtermScreen& screen, const std::string& text) {
  for (int r = 1; r <= screen.rows(); ++r) {
    if (screen.row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

bool play(PtySession& session, const std::string& steps_path) {
  std::ifstream steps(steps_path);
  std::string verb, argument;
  while (steps >> verb >> argument) {
    if (verb == "send") {
      if (!session.send_reading(from_hex(argument), wait_ms)) {
        std::fprintf(stderr, "the program took no more keys:\n%s\n", session.screen.dump().c_str());
        return false;
      }
    } else if (verb == "until") {
      const std::string text = from_hex(argument);
      if (!session.wait_for_text(text, wait_ms)) {
        std::fprintf(stderr, "no \"%s\" on the screen:\n%s\n", text.c_str(),
                     session.screen.dump().c_str());
        return false;
      }
    } else if (verb == "cursor") {
      const int col = std::stoi(argument);
      if (!session.wait_until([col](const VtermScreen& s) { return s.cursor_col() == col; },
                              wait_ms)) {
        std::fprintf(stderr, "the cursor never came to column %d:\n%s\n", col,
                     session.screen.dump().c_str());
        return false;
      }
    } else {
      std::fprintf(stderr, "unknown step %s\n", verb.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PROGRAM STEPS OUTPUT SCREEN\n", argv[0]);
    return 2;
  }
  // A new terminal's settings, but for the signal keys and the echo: the
  // closing break of a scenario may come after a game that ended by itself,
  // when the terminal is back in these settings, and there it must stay an
  // unread byte. With the signal keys on, the terminal would echo it,
  // interrupt and drop the output the replay has not read yet.
  korvale::testing::PtyOptions options;
  options.settings = korvale::testing::new_terminal_settings();
  options.settings->c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHO);
  PtySession session(argv[1], 25, 80, options);
  bool done = play(session, argv[2]);
  int status = -1;
  const std::int64_t deadline = korvale::testing::now_ms() + wait_ms;
  while (done && status < 0) {
    if (korvale::testing::now_ms() > deadline) {
      std::fprintf(stderr, "the run did not end:\n%s\n", session.screen.dump().c_str());
      done = false;
      break;
    }
    if (contains(session.screen, key_wait_text)) session.send("x");
    status = session.wait_exit(50);
  }
  std::ofstream(argv[3], std::ios::binary) << session.output;
  std::ofstream screen(argv[4], std::ios::binary);
  for (int r = 1; r <= session.screen.rows(); ++r) screen << session.screen.row(r) << '\n';
  screen << "cursor " << session.screen.cursor_row() << ' ' << session.screen.cursor_col() << ' '
         << (session.screen.cursor_visible ? "shown" : "hidden") << ' '
         << (session.screen.cursor_shape == 2 ? "underline" : "block") << '\n'
         << "bells " << session.screen.bells << '\n'
         << "status " << status << '\n';
  return done ? 0 : 1;
}
