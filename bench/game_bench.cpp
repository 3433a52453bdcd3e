// Whole games played in-process: the answers of a golden transcript go in
// through the fake terminal, the run's output is compared with the
// transcript once, then the run is timed. Besides them, the two routines
// every board drawing leans on: the number form and the index rule.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "program.h"
#include "services/dialogue/number_form.h"
#include "services/dialogue/number_text.h"
#include "services/numeric/reals.h"
#include "support/fake_terminal.h"

namespace {

std::string read_transcript_file(const std::string& name) {
  std::ifstream file(std::string(KORVALE_TRANSCRIPTS) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One benchmark per transcript: `games` is how many whole games it plays.
void whole_games(benchmark::State& state, const char* transcript, int games) {
  const std::string answers = read_transcript_file(std::string(transcript) + ".in");
  const std::string expected = read_transcript_file(std::string(transcript) + ".out");
  {
    korvale::testing::FakeTerminal terminal(answers);
    const int status = korvale::run(terminal);
    if (expected.empty() || status != 0 || terminal.written() != expected) {
      state.SkipWithError("the run's output is not the golden transcript's");
      return;
    }
  }
  for (auto _ : state) {
    korvale::testing::FakeTerminal terminal(answers);
    benchmark::DoNotOptimize(korvale::run(terminal));
    benchmark::DoNotOptimize(terminal.output.data());
  }
  state.counters["games"] = benchmark::Counter(static_cast<double>(games * state.iterations()),
                                               benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(expected.size()) * state.iterations());
}

BENCHMARK_CAPTURE(whole_games, full_board_game, "full_board_game", 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(whole_games, best_strategy_full_game, "best_strategy_full_game", 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(whole_games, rating_bands, "rating_bands", 6)->Unit(benchmark::kMicrosecond);

// The numbers a board shows (row numbers and piece counts), then values that
// take the exact expansion's long road.
void number_text_of(benchmark::State& state, float first, float step) {
  for (auto _ : state) {
    float value = first;
    for (int i = 0; i < 64; ++i, value += step)
      benchmark::DoNotOptimize(korvale::number_text(value));
  }
  state.SetItemsProcessed(64 * state.iterations());
}

BENCHMARK_CAPTURE(number_text_of, whole_numbers, 1.0f, 1.0f);

// The board's numbers by the general road, without the whole-number
// shortcut of the number text: what the shortcut saves.
void form_digits_of_whole_numbers(benchmark::State& state) {
  char digits[korvale::longest_number_text];
  for (auto _ : state) {
    for (float value = 1; value <= 64; value += 1) {
      benchmark::DoNotOptimize(korvale::write_form_digits(value, digits));
      benchmark::DoNotOptimize(digits);
    }
  }
  state.SetItemsProcessed(64 * state.iterations());
}

BENCHMARK(form_digits_of_whole_numbers);
BENCHMARK_CAPTURE(number_text_of, fractions, 0.1f, 0.37f);
BENCHMARK_CAPTURE(number_text_of, tiny, 1e-30f, 3e-31f);

void to_index_of_board_squares(benchmark::State& state) {
  for (auto _ : state) {
    for (float square = 0; square <= 99; square += 1) {
      float value = square;
      benchmark::DoNotOptimize(value);
      benchmark::DoNotOptimize(korvale::to_index(value));
    }
  }
  state.SetItemsProcessed(100 * state.iterations());
}

BENCHMARK(to_index_of_board_squares);

}  // namespace

BENCHMARK_MAIN();
