// Random editing sessions at a terminal, compared key by key with an
// independent model of the screen. The console asks for an answer on a
// terminal whose bytes go into libvterm; after every key the emulator's 25
// rows and its cursor (position, visibility, shape) must be what the model
// says, and after Enter the next output must start on the row under the
// cursor. The model is written from the rules alone: its own small line
// editor, its own placement of the line on the rows after the prompt (the
// text window scrolling when the line runs past row 24), and the cursor on
// the character at the edit position, or just right of the last character
// at the end of the line, staying in column 80 after a character there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "services/dialogue/ask_answer.h"
#include "services/dialogue/console.h"
#include "services/dialogue/console_writer.h"
#include "services/screen/screen_mirror.h"
#include "support/fake_terminal.h"
#include "support/vterm_screen.h"

namespace korvale {
namespace {

constexpr int cols = 80;
constexpr int window = 24;
constexpr std::size_t longest_line = 255;

// ---- The model -----------------------------------------------------------

enum class Op {
  type,
  backspace,
  del,
  left,
  right,
  home,
  end,
  word_left,
  word_right,
  erase_to_end,
  erase_line,
  insert,
  tab,
};

struct Key {
  Op op;
  char c = 0;         // for Op::type
  std::string bytes;  // what the terminal sends
};

struct EditModel {
  std::string line;
  std::size_t pos = 0;
  bool insert = false;
};

bool is_word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Types `count` copies of `c` at the edit position, all or none.
void model_type(EditModel& m, char c, std::size_t count) {
  const std::size_t new_length =
      m.insert ? m.line.size() + count : std::max(m.line.size(), m.pos + count);
  if (new_length > longest_line) return;
  for (std::size_t k = 0; k < count; ++k) {
    if (m.insert || m.pos == m.line.size()) {
      m.line.insert(m.pos, 1, c);
    } else {
      m.line[m.pos] = c;
    }
    ++m.pos;
  }
}

void model_apply(EditModel& m, const Key& k) {
  switch (k.op) {
    case Op::left:
    case Op::right:
    case Op::home:
    case Op::end:
    case Op::word_left:
    case Op::word_right:
    case Op::erase_to_end:
    case Op::erase_line:
      m.insert = false;
      break;
    default:
      break;
  }
  switch (k.op) {
    case Op::type:
      model_type(m, k.c, 1);
      break;
    case Op::backspace:
      if (m.pos > 0) {
        --m.pos;
        m.line.erase(m.pos, 1);
      } else if (!m.line.empty()) {
        m.line.erase(0, 1);
      }
      break;
    case Op::del:
      if (m.pos < m.line.size()) m.line.erase(m.pos, 1);
      break;
    case Op::left:
      if (m.pos > 0) --m.pos;
      break;
    case Op::right:
      if (m.pos < m.line.size()) {
        ++m.pos;
      } else {
        model_type(m, ' ', 1);
      }
      break;
    case Op::home:
      m.pos = 0;
      break;
    case Op::end:
      m.pos = m.line.size();
      break;
    case Op::word_left:
      while (m.pos > 0 && !is_word_char(m.line[m.pos - 1])) --m.pos;
      while (m.pos > 0 && is_word_char(m.line[m.pos - 1])) --m.pos;
      break;
    case Op::word_right:
      while (m.pos < m.line.size() && is_word_char(m.line[m.pos])) ++m.pos;
      while (m.pos < m.line.size() && !is_word_char(m.line[m.pos])) ++m.pos;
      break;
    case Op::erase_to_end:
      m.line.erase(m.pos);
      break;
    case Op::erase_line:
      m.line.clear();
      m.pos = 0;
      break;
    case Op::insert:
      m.insert = !m.insert;
      break;
    case Op::tab:
      model_type(m, ' ', 8 - m.pos % 8);
      break;
  }
}

// The rows of the screen as text (25 rows of 80 cells) and a writer with
// the full-row state: column 81 means column 80 was just written.
struct ScreenModel {
  std::array<std::string, 25> rows;
  int row = 1;
  int col = 1;

  ScreenModel() { rows.fill(std::string(cols, ' ')); }
  void line_end() {
    col = 1;
    if (row < window) {
      ++row;
      return;
    }
    for (std::size_t r = 0; r + 1 < window; ++r) rows[r] = rows[r + 1];
    rows[window - 1] = std::string(cols, ' ');
  }
  void put(char c) {
    if (col == cols + 1) line_end();
    rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] = c;
    ++col;
  }
};

struct Cell {
  int row;
  int col;
};

// ---- The session ---------------------------------------------------------

// A terminal that, each time the program is about to take the first byte
// of a key (or finds the keys used up), hands what it has written so far to
// the emulator and lets the test look.
class SteppedTerminal : public testing::FakeTerminal {
 public:
  int wait_byte(int timeout_ms) override {
    if (next_boundary < boundaries.size() && read_at == boundaries[next_boundary]) {
      on_key_boundary(next_boundary++);
    }
    return FakeTerminal::wait_byte(timeout_ms);
  }
  std::vector<std::size_t> boundaries;  // input offsets where keys start, and the end
  std::size_t next_boundary = 0;
  std::function<void(std::size_t)> on_key_boundary;
};

Key random_key(std::mt19937& rng) {
  static const char letters[] = "ABCXYZabz019 .-";
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int roll = pick(100);
  if (roll < 45) {
    const char c = letters[pick(static_cast<int>(sizeof letters - 1))];
    return {Op::type, c, std::string(1, c)};
  }
  struct Choice {
    Op op;
    std::vector<std::string> encodings;
  };
  static const Choice choices[] = {
      {Op::left, {"\x1b[D", "\x1d"}},
      {Op::left, {"\x1b[D", "\x1bOD"}},
      {Op::right, {"\x1b[C", "\x1c"}},
      {Op::right, {"\x1b[C"}},
      {Op::home, {"\x1b[H", "\x0b", "\x1b[1~"}},
      {Op::end, {"\x1b[F", "\x0e", "\x1b[4~"}},
      {Op::word_left, {"\x1b[1;5D", "\x02"}},
      {Op::word_right, {"\x1b[1;5C", "\x06"}},
      {Op::backspace, {"\x7f", "\x08"}},
      {Op::backspace, {"\x7f"}},
      {Op::del, {"\x1b[3~"}},
      {Op::insert, {"\x1b[2~", "\x12"}},
      {Op::tab, {"\t"}},
      {Op::erase_to_end, {"\x1b[1;5F", "\x05"}},
  };
  if (roll < 99) {
    const Choice& c = choices[pick(static_cast<int>(std::size(choices)))];
    return {c.op, 0,
            c.encodings[static_cast<std::size_t>(pick(static_cast<int>(c.encodings.size())))]};
  }
  return {Op::erase_line, 0, "\x15"};
}

// One session; returns false at the first difference, with `why` saying
// where.
bool run_session(std::uint32_t seed, std::string& why) {
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  SteppedTerminal terminal;
  terminal.stdin_is_terminal = true;
  terminal.stdout_is_terminal = true;
  Console console{terminal};
  testing::VtermScreen emulator(25, cols);
  std::size_t fed = 0;
  const auto sync = [&] {
    const std::string all = terminal.written();
    emulator.feed(std::string_view(all).substr(fed));
    fed = all.size();
  };
  mirror_start(console.mirror, terminal, console.screen);
  clear_screen(console);

  // The question: some rows of text, then a row of 0..79 characters that
  // "? " follows (from 78 on, the prompt reaches column 80 or wraps).
  ScreenModel model;
  const int question_row = 1 + pick(window);
  const int question_length = pick(3) == 0 ? 76 + pick(4) : pick(80);
  for (int r = 1; r < question_row; ++r) {
    const std::string text = "ROW " + std::to_string(r);
    print_text(console, text, LineEnd::end);
    for (const char c : text) model.put(c);
    model.line_end();
  }
  std::string question;
  for (int i = 0; i < question_length; ++i) question += static_cast<char>('a' + i % 26);
  write_plain(console, question);
  for (const char c : question) model.put(c);
  model.put('?');
  model.put(' ');
  // The line's first character goes where the next character would: from
  // the full-row state, at the start of the next row.
  const Cell start = model.col == cols + 1 ? Cell{model.row + 1, 1} : Cell{model.row, model.col};
  const ScreenModel before_answer = model;

  // The keys: sometimes a long run of characters first, so that lines of
  // several rows and the limit come up.
  std::vector<Key> keys;
  if (pick(3) == 0) {
    const int run = pick(2) == 0 ? 40 + pick(60) : 150 + pick(120);
    for (int i = 0; i < run; ++i) {
      const char c = static_cast<char>('A' + i % 26);
      keys.push_back({Op::type, c, std::string(1, c)});
    }
  }
  const int more = 1 + pick(80);
  for (int i = 0; i < more; ++i) keys.push_back(random_key(rng));
  std::string input;
  for (const Key& k : keys) {
    terminal.boundaries.push_back(input.size());
    input += k.bytes;
  }
  terminal.boundaries.push_back(input.size());
  terminal.input = input + "\r";

  // The model's state after each number of keys.
  std::vector<EditModel> edits{EditModel{}};
  for (const Key& k : keys) {
    EditModel next = edits.back();
    model_apply(next, k);
    edits.push_back(next);
  }

  // Rows are unscrolled-coordinates: the row of a cell before any scrolling
  // the line itself caused.
  const auto cell_of = [&](std::size_t i) {
    const int slot = start.col - 1 + static_cast<int>(i);
    return Cell{start.row + slot / cols, slot % cols + 1};
  };
  int line_scroll = 0;  // rows the text window scrolled for the line
  bool failed = false;
  Cell cursor_at_enter{0, 0};
  const auto expected_screen = [&](const EditModel& m, int scroll) {
    // The text window scrolled `scroll` rows up for the line; row 25 stays.
    ScreenModel s = before_answer;
    for (int r = 0; r < window; ++r) {
      s.rows[static_cast<std::size_t>(r)] =
          r + scroll < window ? before_answer.rows[static_cast<std::size_t>(r + scroll)]
                              : std::string(cols, ' ');
    }
    for (std::size_t i = 0; i < m.line.size(); ++i) {
      const Cell c = cell_of(i);
      s.rows[static_cast<std::size_t>(c.row - scroll - 1)][static_cast<std::size_t>(c.col - 1)] =
          m.line[i];
    }
    return s;
  };
  terminal.on_key_boundary = [&](std::size_t k) {
    if (failed) return;
    const EditModel& m = edits[k];
    if (!m.line.empty())
      line_scroll = std::max(line_scroll, cell_of(m.line.size() - 1).row - window);
    const ScreenModel s = expected_screen(m, line_scroll);
    Cell cursor = cell_of(m.pos);
    if (m.pos == m.line.size() && m.pos > 0 && cursor.col == 1) cursor = {cursor.row - 1, cols};
    if (m.pos == 0 && m.line.empty() && start.col == 1 && before_answer.col == cols + 1) {
      cursor = {start.row - 1, cols};  // "? " ended in column 80: full-row state
    }
    cursor.row -= line_scroll;
    cursor_at_enter = cursor;
    sync();
    // Rows above the question's last row do not change but by scrolling,
    // which moves that row too: from there down is enough after each key.
    for (int r = std::max(1, start.row - 1 - line_scroll); r <= 25; ++r) {
      std::string want = s.rows[static_cast<std::size_t>(r - 1)];
      want.erase(want.find_last_not_of(' ') + 1);
      if (emulator.row(r) != want) {
        why = "after " + std::to_string(k) + " keys, row " + std::to_string(r) + " is \"" +
              emulator.row(r) + "\", the model has \"" + want + "\"";
        failed = true;
        return;
      }
    }
    const int shape = m.insert ? 1 : 2;
    if (emulator.cursor_row() != cursor.row || emulator.cursor_col() != cursor.col ||
        !emulator.cursor_visible || emulator.cursor_shape != shape) {
      why = "after " + std::to_string(k) + " keys (line of " + std::to_string(m.line.size()) +
            ", edit position " + std::to_string(m.pos) + "), the cursor is at " +
            std::to_string(emulator.cursor_row()) + "," + std::to_string(emulator.cursor_col()) +
            " shape " + std::to_string(emulator.cursor_shape) + ", the model has " +
            std::to_string(cursor.row) + "," + std::to_string(cursor.col) + " shape " +
            std::to_string(shape);
      failed = true;
    }
  };

  ask_answer(console);
  if (failed) return false;
  // After Enter, the line end goes from the row the cursor stood on.
  print_text(console, "NEXT", LineEnd::end);
  show_screen(console);
  sync();
  ScreenModel s = expected_screen(edits.back(), line_scroll);
  s.row = cursor_at_enter.row;
  s.col = cols;  // any column: only the row matters to a line end
  s.line_end();
  for (const char c : std::string("NEXT")) s.put(c);
  s.line_end();
  for (int r = 1; r <= 25; ++r) {
    std::string want = s.rows[static_cast<std::size_t>(r - 1)];
    want.erase(want.find_last_not_of(' ') + 1);
    if (emulator.row(r) != want) {
      why = "after Enter, row " + std::to_string(r) + " is \"" + emulator.row(r) +
            "\", the model has \"" + want + "\"";
      return false;
    }
  }
  return true;
}

TEST(AnswerScreenDifferential, RandomEditingSessions) {
  constexpr std::uint32_t sessions = 1000;
  int failures = 0;
  for (std::uint32_t seed = 1; seed <= sessions; ++seed) {
    std::string why;
    if (!run_session(seed, why)) {
      ADD_FAILURE() << "session " << seed << ": " << why;
      if (++failures == 5) break;
    }
  }
}

}  // namespace
}  // namespace korvale
