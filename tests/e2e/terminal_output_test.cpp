// What the screen costs: a whole scripted game typed at a pseudo-terminal,
// the bytes and write calls the program made for it, against the game's
// visible text (the same answers through pipes, where only the text goes
// out), and the start drawn once. Prints its figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

TEST(TerminalOutput, WholeGameCostsLittleMoreThanItsText) {
  const std::string script =
      std::string(KORVALE_SOURCE_DIR) + "/tests/transcripts/best_strategy_full_game.in";
  const std::vector<std::string> answers = answers_of(script);
  ASSERT_GT(answers.size(), 20u) << script;
  std::string typed;
  for (const std::string& a : answers) typed += a + "\r\n";

  int status = -1;
  const std::string text = run_with_pipes(KORVALE_BINARY, typed, &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(text.find("THANKS FOR PLAYING"), std::string::npos) << text;

  GamePlayer player(KORVALE_BINARY, 5000);
  player.start();
  std::size_t keys = 0;
  for (const std::string& a : answers) {
    ASSERT_NO_FATAL_FAILURE(player.answer(a));
    keys += a.size() + 1;
  }
  WriteCounts counts;
  ASSERT_EQ(player.session->wait_exit(5000, &counts), 0);
  ASSERT_GT(counts.bytes, 0);
  EXPECT_TRUE(player.screen().row(player.screen().cursor_row() - 1).find("THANKS FOR PLAYING") !=
              std::string::npos)
      << player.screen().dump();

  const double ratio = static_cast<double>(counts.bytes) / static_cast<double>(text.size());
  std::printf(
      "whole game: %zu answers, %zu keys; visible text %zu bytes; at the terminal %lld bytes "
      "(%.3fx) in %lld writes\n",
      answers.size(), keys, text.size(), static_cast<long long>(counts.bytes), ratio,
      static_cast<long long>(counts.calls));
  EXPECT_LE(ratio, 1.25);
  // One write for each answer's screen, and a few besides (the key wait
  // and the end).
  EXPECT_LE(static_cast<std::size_t>(counts.calls), answers.size() + 4);
}

// Typed one key at a time, each key's echo is one write of one byte.
TEST(TerminalOutput, OneWritePerKey) {
  PtySession session(KORVALE_BINARY, 25, 80);
  ASSERT_TRUE(session.wait_until([](const VtermScreen& s) { return s.cursor_shown > 0; }));
  session.drain(50);
  const std::size_t before = session.output.size();
  const WriteCounts counts_before = session.write_counts();
  const std::string keys = "NOT YET";
  for (const char k : keys) {
    const std::size_t at = session.output.size();
    session.send(std::string(1, k));
    ASSERT_TRUE(session.wait_until([&](const VtermScreen&) { return session.output.size() > at; }));
    session.drain(30);
    EXPECT_EQ(session.output.substr(at), std::string(1, k));
  }
  EXPECT_EQ(session.output.size() - before, keys.size());
  const WriteCounts counts_after = session.write_counts();
  EXPECT_EQ(counts_after.calls - counts_before.calls, static_cast<std::int64_t>(keys.size()));
  EXPECT_EQ(counts_after.bytes - counts_before.bytes, static_cast<std::int64_t>(keys.size()));
  std::printf("one key at a time: %zu keys, %lld writes, %lld bytes\n", keys.size(),
              static_cast<long long>(counts_after.calls - counts_before.calls),
              static_cast<long long>(counts_after.bytes - counts_before.bytes));
}

// The screen is drawn once at the start: the first question is answered on
// it, not drawn again before its first key is read.
TEST(TerminalOutput, FirstScreenIsDrawnOnce) {
  PtySession session(KORVALE_BINARY, 25, 80);
  ASSERT_TRUE(session.wait_until([](const VtermScreen& s) { return s.cursor_shown > 0; }));
  // The key is echoed only once the program has read it, so every byte
  // written before the read is in the output by then.
  session.send("N");
  ASSERT_TRUE(session.wait_until([](const VtermScreen& s) { return s.row(3).ends_with("? N"); }))
      << session.screen.dump();
  std::size_t titles = 0;
  for (std::size_t at = 0; (at = session.output.find("*** KORVALE ***", at)) != std::string::npos;
       ++at) {
    ++titles;
  }
  EXPECT_EQ(titles, 1u) << session.output;
}

}  // namespace
}  // namespace korvale::testing
