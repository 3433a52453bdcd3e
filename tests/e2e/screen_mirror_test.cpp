// The real program's screen at a terminal, sent as differences: at every
// key wait of whole games, of wrapped answers edited, around resizes and
// stops, the terminal shows what a whole repaint of the program's model
// draws; what something else writes there is drawn over whole after an
// event that says so (a stop, a resize), and only then.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

class ScreenAsDifferences : public ::testing::Test, public GamePlayer {
 protected:
  ScreenAsDifferences() : GamePlayer(KORVALE_BINARY, 10000) {}
  void SetUp() override { start(); }
};

// Every question of a whole game, and the first of the next.
TEST_F(ScreenAsDifferences, EveryKeyWaitOfAWholeGame) {
  const std::vector<std::string> answers =
      answers_of(std::string(KORVALE_SOURCE_DIR) + "/tests/transcripts/best_strategy_full_game.in");
  ASSERT_GT(answers.size(), 20U);
  for (std::size_t k = 0; k < answers.size(); ++k) {
    ASSERT_TRUE(wait_for_prompt()) << "question " << k << "\n" << screen().dump();
    const std::string why = repaint_difference();
    ASSERT_EQ(why, "") << "question " << k;
    send_answer(answers[k]);
  }
}

// An answer running over the row's end, edited: after each key, once the
// cursor stands where the key takes it.
TEST_F(ScreenAsDifferences, AWrappedAnswerEdited) {
  to_first_move();
  const int row = screen().cursor_row();
  const int col = screen().cursor_col();
  // Where edit position `pos` stands: the cursor on that character.
  const auto cell = [&](int pos) {
    const int slot = col - 1 + pos;
    return std::pair<int, int>{row + slot / 80, slot % 80 + 1};
  };
  const auto lefts = [](int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "\x1b[D";
    return keys;
  };
  struct Step {
    std::string keys;
    std::string line;  // the answer after the keys
    int pos;
  };
  const std::string a100(100, 'A');
  const std::string b3 = "BBB";
  const Step steps[] = {
      {a100, a100, 100},                       // over the row's end
      {"\x1b[H", a100, 0},                     // Home
      {"\x1b[2~" + b3, b3 + a100, 3},          // insert mode, three inserted
      {"\x1b[F", b3 + a100, 103},              // End
      {"\x7f\x7f", b3 + a100.substr(2), 101},  // two erased before the cursor
      {lefts(30), b3 + a100.substr(2), 71},    // back over the row's start
      {"\x1b[3~", b3 + a100.substr(3), 71},    // one erased at the cursor
      {"\x15", "", 0},                         // the whole line erased
      {"3 D", "3 D", 3},                       // typed again
  };
  for (const Step& step : steps) {
    session->send(step.keys);
    // Plain names, not a structured binding: the lambda below captures them.
    const auto at_pos = cell(step.pos);
    const int r = at_pos.first;
    const int c = at_pos.second;
    const auto shown = [&](const VtermScreen& s) {
      for (int i = 0; i <= static_cast<int>(step.line.size()); ++i) {
        const auto [cr, cc] = cell(i);
        const std::string text = s.row(cr);
        const char at =
            cc <= static_cast<int>(text.size()) ? text[static_cast<std::size_t>(cc - 1)] : ' ';
        if (at !=
            (i < static_cast<int>(step.line.size()) ? step.line[static_cast<std::size_t>(i)] : ' '))
          return false;
      }
      return s.cursor_row() == r && s.cursor_col() == c;
    };
    ASSERT_TRUE(session->wait_until(shown, timeout_ms)) << "position " << step.pos << "\n"
                                                        << screen().dump();
    const std::string why = repaint_difference();
    ASSERT_EQ(why, "") << "position " << step.pos;
  }
}

// The screen before an event, then after the event and the program's repaint:
// the same, whatever was written to the terminal meanwhile.
TEST_F(ScreenAsDifferences, WholeAgainAfterAStopOrAResize) {
  to_first_move();
  const std::string before = screen().dump();
  struct Case {
    const char* name;
    void (*event)(GamePlayer&);
  };
  const Case cases[] = {
      {"stopped, the shell writing meanwhile", [](GamePlayer& p) { p.stop_and_continue(); }},
      {"resized too small, written over, resized back",
       [](GamePlayer& p) {
         p.session->resize(25, 70);
         ASSERT_TRUE(p.session->wait_for_text("needs a terminal", p.timeout_ms))
             << p.screen().dump();
         p.screen().feed("\x1b[2J\x1b[10;10Hwritten by someone else");
         p.session->resize(25, 80);
       }},
      {"written over, then a size change signalled",
       [](GamePlayer& p) {
         p.screen().feed(
             "\x1b"
             "7\x1b[5;5Hwritten by someone else\x1b[2;1H\x1b[K\x1b"
             "8");
         kill(p.session->pid(), SIGWINCH);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int shown = screen().cursor_shown;
    c.event(*this);
    ASSERT_TRUE(session->wait_until([&](const VtermScreen& s) { return s.cursor_shown > shown; },
                                    timeout_ms))
        << screen().dump();
    EXPECT_EQ(screen().dump(), before);
  }
  // And the game goes on from there.
  answer("3 D");
  ASSERT_TRUE(session->wait_for_text("I WILL MOVE TO", timeout_ms)) << screen().dump();
}

// Written over with no event that says so: the program cannot know, and the
// next keys' drawing leaves it there; the next repaint draws over it.
TEST_F(ScreenAsDifferences, WrittenOverWithoutAnEventStays) {
  to_first_move();
  const int row = screen().cursor_row();
  const int col = screen().cursor_col();
  screen().feed(
      "\x1b"
      "7\x1b[3;30HSCRIBBLE\x1b"
      "8");
  session->send("3");
  ASSERT_TRUE(session->wait_until(
      [&](const VtermScreen& s) { return s.cursor_row() == row && s.cursor_col() == col + 1; },
      timeout_ms))
      << screen().dump();
  EXPECT_NE(screen().row(3).find("SCRIBBLE"), std::string::npos) << screen().dump();
  EXPECT_NE(repaint_difference(), "");
  EXPECT_EQ(screen().row(3).find("SCRIBBLE"), std::string::npos) << screen().dump();
  EXPECT_EQ(repaint_difference(), "");
}

}  // namespace
}  // namespace korvale::testing
