// A game state set up from a picture of the board, and a console over a fake
// terminal whose two streams are files, for the game's unit tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "game/game_state.h"
#include "services/dialogue/console.h"
#include "services/dialogue/console_writer.h"
#include "services/numeric/random.h"
#include "support/fake_terminal.h"

namespace korvale::testing {

using Picture = std::array<std::string_view, 8>;

// Rows 1..8 of the board, "X", "O" or "." for columns A..H, blanks ignored.
inline void place_picture(GameState& state, const Picture& rows) {
  for (auto& board_row : state.board) board_row.fill(0);
  float computer = 0;
  float human = 0;
  for (std::size_t r = 0; r < 8; ++r) {
    std::size_t c = 0;
    for (const char ch : rows[r]) {
      if (ch == ' ') continue;
      const float value = ch == 'X' ? -1.0f : ch == 'O' ? 1.0f : 0.0f;
      state.board[r + 1][c + 1] = value;
      if (value != 0 && value == state.computer_piece) computer += 1;
      if (value != 0 && value == state.human_piece) human += 1;
      ++c;
    }
  }
  state.computer_count = computer;
  state.human_count = human;
  state.pieces_on_board = computer + human;
}

// The board as rows of "X", "O" and ".", for comparing with a picture.
inline std::string picture_of(const GameState& state) {
  std::string text;
  for (std::size_t r = 1; r <= 8; ++r) {
    for (std::size_t c = 1; c <= 8; ++c) {
      const float v = state.board[r][c];
      text += v < 0 ? 'X' : v > 0 ? 'O' : '.';
    }
    text += '\n';
  }
  return text;
}

inline std::string picture_text(const Picture& rows) {
  std::string text;
  for (const std::string_view row : rows) {
    for (const char ch : row) {
      if (ch != ' ') text += ch;
    }
    text += '\n';
  }
  return text;
}

// The human plays X and the computer O unless a test says otherwise; the
// fixed tables are filled as at program start.
struct GameFixture : ::testing::Test {
  FakeTerminal terminal;
  Console console{terminal};
  GameState state;
  RandomState random;

  GameFixture() {
    fix_terminal_flags(console);
    fill_fixed_tables(state);
    state.computer_piece = state.o_value;
    state.human_piece = state.x_value;
    set_up_board(state);
  }

  void human_plays_o() {
    state.computer_piece = state.x_value;
    state.human_piece = state.o_value;
  }
  std::string output() const { return terminal.written(); }
};

}  // namespace korvale::testing
