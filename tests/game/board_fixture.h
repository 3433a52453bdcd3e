// A game state set up from a picture of the board, and a console over a fake
// terminal whose two streams are files, for the game's unit tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "game/board_check.h"
#include "game/game_state.h"
#include "services/dialogue/console.h"
#include "services/dialogue/console_writer.h"
#include "services/numeric/random.h"
#include "support/fake_terminal.h"

namespace korvale::testing {

// A picture of the board: rows 1..8 on lines of their own, "X", "O" or "."
// for columns A..H; blanks and empty lines are ignored, so that a raw string
// can show the board as it stands:
//
//   R"(
//     ........
//     ...X....
//     ...)"
using Picture = std::string_view;

// The rows of a picture with their blanks taken out; a picture that is not
// eight rows of eight squares fails the test.
inline std::array<std::string, 8> picture_rows(Picture picture) {
  std::array<std::string, 8> rows;
  std::size_t count = 0;
  while (!picture.empty()) {
    const std::size_t end = std::min(picture.find('\n'), picture.size());
    std::string row;
    for (const char ch : picture.substr(0, end)) {
      if (ch == ' ') continue;
      if (ch != 'X' && ch != 'O' && ch != '.') ADD_FAILURE() << "not a square: '" << ch << "'";
      row += ch;
    }
    picture.remove_prefix(std::min(end + 1, picture.size()));
    if (row.empty()) continue;
    if (row.size() != 8) ADD_FAILURE() << "a row of " << row.size() << " squares: " << row;
    if (count < 8) rows[count] = row;
    ++count;
  }
  if (count != 8) ADD_FAILURE() << "a picture of " << count << " rows";
  return rows;
}

// Sets the board to the picture, and the counts to its pieces.
inline void place_picture(GameState& state, Picture picture) {
  for (auto& board_row : state.board) board_row.fill(0);
  float computer = 0;
  float human = 0;
  const std::array<std::string, 8> rows = picture_rows(picture);
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t c = 0; c < rows[r].size() && c < 8; ++c) {
      const char ch = rows[r][c];
      const float value = ch == 'X' ? -1.0f : ch == 'O' ? 1.0f : 0.0f;
      state.board[r + 1][c + 1] = value;
      if (value != 0 && value == state.computer_piece) computer += 1;
      if (value != 0 && value == state.human_piece) human += 1;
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

// A picture in the form picture_of gives.
inline std::string picture_text(Picture picture) {
  std::string text;
  for (const std::string& row : picture_rows(picture)) text += row + '\n';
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
