// The mirror's presents against a whole repaint, over many generated screens:
// the bytes go through a real pseudo-terminal in the program's own raw mode
// (so the kernel's output processing is part of the test) into libvterm.
// After every present the emulator shows what a whole repaint of the same
// model shows, the cursor included, and that is the model.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "platform/posix/raw_mode.h"
#include "services/charset/glyphs.h"
#include "services/dialogue/console.h"
#include "services/dialogue/console_writer.h"
#include "services/screen/screen.h"
#include "services/screen/screen_mirror.h"
#include "support/fake_terminal.h"
#include "support/vterm_screen.h"

namespace korvale {
namespace {

using testing::FakeTerminal;
using testing::VtermScreen;

// A pseudo-terminal set up as the program sets its terminal: what is written
// to the terminal side comes out of the other after the kernel's output
// processing.
class RawLine {
 public:
  RawLine() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    struct termios own {};
    tcgetattr(slave_, &own);
    apply_settings(slave_, raw_settings(own));
    fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
  }
  ~RawLine() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  RawLine(const RawLine&) = delete;
  RawLine& operator=(const RawLine&) = delete;
  bool open() const { return master_ >= 0; }

  // `bytes` written to the terminal, as the terminal's screen receives them;
  // false when they do not all come through within 5 seconds. A marker
  // that the mirror never writes (SGR 0) ends them.
  bool pass(std::string_view bytes, std::string& received) {
    static constexpr std::string_view marker = "\x1b[0m";
    std::string out(bytes);
    out += marker;
    received.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t at = 0;
    while (received.size() < marker.size() ||
           received.compare(received.size() - marker.size(), marker.size(), marker) != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (at < out.size()) {
        const ssize_t n = ::write(slave_, out.data() + at, out.size() - at);
        if (n > 0) at += static_cast<std::size_t>(n);
      }
      struct pollfd readable {
        master_, POLLIN, 0
      };
      if (poll(&readable, 1, 10) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    received.resize(received.size() - marker.size());
    return true;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Row r of the model as the emulator shows it: each code's glyph, trailing
// blanks left out.
std::string model_row(const Screen& screen, int r) {
  std::string text;
  for (const unsigned char code : screen.cells[static_cast<std::size_t>(r - 1)]) {
    text += glyph_utf8(code);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Where two emulators differ (rows, then the cursor), or "".
std::string difference(const VtermScreen& shown, const VtermScreen& whole, const Screen& model) {
  for (int r = 1; r <= screen_height; ++r) {
    if (shown.row(r) != whole.row(r)) {
      return "row " + std::to_string(r) + " is \"" + shown.row(r) + "\", repainted \"" +
             whole.row(r) + "\"";
    }
    if (shown.row(r) != model_row(model, r)) {
      return "row " + std::to_string(r) + " is \"" + shown.row(r) + "\", the model has \"" +
             model_row(model, r) + "\"";
    }
  }
  if (shown.cursor_row() != whole.cursor_row() || shown.cursor_col() != whole.cursor_col()) {
    return "the cursor is at " + std::to_string(shown.cursor_row()) + "," +
           std::to_string(shown.cursor_col()) + ", repainted at " +
           std::to_string(whole.cursor_row()) + "," + std::to_string(whole.cursor_col());
  }
  if (shown.cursor_visible != whole.cursor_visible || shown.cursor_visible != model.cursor_shown) {
    return std::string("the cursor is ") + (shown.cursor_visible ? "shown" : "hidden") +
           ", repainted " + (whole.cursor_visible ? "shown" : "hidden");
  }
  if (shown.cursor_visible && shown.cursor_shape != whole.cursor_shape) {
    return "the cursor's shape is " + std::to_string(shown.cursor_shape) + ", repainted " +
           std::to_string(whole.cursor_shape);
  }
  return "";
}

// One generated session: random changes of the model, a present after some
// of them, each present checked. The first difference, or "".
std::string run_session(std::uint32_t seed, RawLine& line) {
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const auto random_code = [&]() -> unsigned char {
    // Mostly letters and blanks; now and then any code, a glyph mostly.
    const int roll = pick(10);
    if (roll < 6) return static_cast<unsigned char>("ABC xyz.01"[pick(10)]);
    if (roll < 8) return ' ';
    return static_cast<unsigned char>(pick(256));
  };

  FakeTerminal terminal;
  terminal.stdin_is_terminal = terminal.stdout_is_terminal = true;
  Console console{terminal};
  VtermScreen shown(screen_height, screen_width);
  std::size_t fed = 0;
  std::string received;
  mirror_start(console.mirror, terminal, console.screen);

  constexpr int steps = 300;
  for (int step = 0; step < steps; ++step) {
    Screen& model = console.screen;
    const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(step);
    switch (pick(13)) {
      case 0:
      case 1:
      case 2: {
        // A run of characters from where the output stands.
        const int length = 1 + pick(pick(4) == 0 ? 120 : 12);
        for (int i = 0; i < length; ++i) write_char(console, random_code());
        break;
      }
      case 3: {
        // Line ends, from the window's last row now and then: scrolls by
        // 1..30 rows.
        if (pick(2) == 0) move_output_to(console, text_window_rows, 1 + pick(screen_width + 1));
        const int count = 1 + pick(30);
        for (int i = 0; i < count; ++i) write_line_end(console);
        break;
      }
      case 4:
        if (pick(3) == 0) clear_screen(console);
        break;
      case 5:
      case 6:
        // Anywhere, row 25 and the full-row state included.
        move_output_to(console, 1 + pick(screen_height), 1 + pick(screen_width + 1));
        break;
      case 7:
        // A row filled to its end: the full-row state.
        move_output_to(console, 1 + pick(screen_height), 1);
        for (int i = 0; i < screen_width; ++i) write_char(console, random_code());
        break;
      case 8:
        screen_show_cursor(model, pick(2) == 0 ? CursorShape::insert : CursorShape::overwrite);
        break;
      case 9:
        screen_hide_cursor(model);
        break;
      case 10: {
        // The window drawn again after a clear, its rows 1..6 higher or
        // lower than before.
        const auto before = model.cells;
        const int by = (1 + pick(6)) * (pick(2) == 0 ? 1 : -1);
        clear_screen(console);
        for (int r = 0; r < text_window_rows; ++r) {
          const int from = r + by;
          if (from < 0 || from >= text_window_rows) continue;
          move_output_to(console, r + 1, 1);
          for (const unsigned char code : before[static_cast<std::size_t>(from)]) {
            write_char(console, code);
          }
        }
        break;
      }
      default:
        break;
    }
    if (pick(3) != 0) continue;
    show_screen(console);
    const std::string all = terminal.written();
    if (!line.pass(std::string_view(all).substr(fed), received)) return where + ": the pty";
    fed = all.size();
    shown.feed(received);

    FakeTerminal whole_terminal;
    ScreenMirror whole_mirror;
    mirror_repaint(whole_mirror, whole_terminal, model);
    VtermScreen whole(screen_height, screen_width);
    if (!line.pass(whole_terminal.written(), received)) return where + ": the pty";
    whole.feed(received);
    const std::string why = difference(shown, whole, model);
    if (!why.empty()) return where + ": " + why + "\n" + shown.dump();
  }
  return "";
}

TEST(MirrorDifferential, PresentsShowWhatAWholeRepaintShows) {
  RawLine line;
  ASSERT_TRUE(line.open());
  constexpr std::uint32_t sessions = 100;
  int failures = 0;
  for (std::uint32_t seed = 1; seed <= sessions; ++seed) {
    const std::string why = run_session(seed, line);
    if (!why.empty()) {
      ADD_FAILURE() << why;
      if (++failures == 3) break;
    }
  }
}

}  // namespace
}  // namespace korvale
