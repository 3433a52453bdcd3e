// The rules of a legal move, on the square (row, col) of the GameState for
// mover_piece against opponent_piece. A square is a legal move when it is
// empty, test_adjacent finds an opponent piece next to it, and count_or_flip
// counts more than zero.
#pragma once

namespace korvale {

struct GameState;

// The values of flip_mode the callers set: count_or_flip flips with
// count_and_flip and only counts with any other value, count_only among them.
inline constexpr float count_only = -1;
inline constexpr float count_and_flip = 1;

// Sets adjacent_flag to 1 if one of the nine cells around and on (row, col)
// holds opponent_piece, else to 0. Looks only at the board.
void test_adjacent(GameState& state);

// Sets flip_count to the number of opponent pieces that a piece on (row, col)
// would flank, summed over the eight directions. With flip_mode
// count_and_flip it also writes mover_piece into the square and every
// flanked piece; any other flip_mode leaves the board as it was. Counting
// and flipping give the same flip_count.
void count_or_flip(GameState& state);

}  // namespace korvale
