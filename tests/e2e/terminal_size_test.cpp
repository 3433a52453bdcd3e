// The real program on terminals of other sizes than 80x25: 80x24, the
// default of most emulators, shows rows 1 to 24 exactly as 80x25 does; a
// smaller terminal shows only a notice of the size it needs, reads no key
// meanwhile (keys typed then wait, and act once the screen is back), and
// gets the screen back, as it was, once it is large enough.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

constexpr const char* title_row = "                   *** KORVALE ***";
constexpr int window_rows = 24;

std::string notice_for(int rows, int cols) {
  return "KORVALE needs a terminal of at least 80x24; this one is " + std::to_string(cols) + "x" +
         std::to_string(rows) + ".";
}

// The screen's rows joined by blanks, blank rows left out: the text a
// notice wrapped over several rows reads as.
std::string text_of(const VtermScreen& s) {
  std::string all;
  for (int r = 1; r <= s.rows(); ++r) {
    const std::string row = s.row(r);
    if (row.empty()) continue;
    if (!all.empty()) all += ' ';
    all += row;
  }
  return all;
}

// Rows 1..24, the cursor and whether it shows.
std::string window_of(const VtermScreen& s) {
  std::string all;
  for (int r = 1; r <= window_rows; ++r) all += s.row(r) + "\n";
  all += "cursor " + std::to_string(s.cursor_row()) + "," + std::to_string(s.cursor_col()) +
         (s.cursor_visible ? " shown" : " hidden");
  return all;
}

// The whole screen as window_of gives it, every row.
std::string screen_of(const VtermScreen& s) {
  std::string all;
  for (int r = 1; r <= s.rows(); ++r) all += s.row(r) + "\n";
  all += "cursor " + std::to_string(s.cursor_row()) + "," + std::to_string(s.cursor_col()) +
         (s.cursor_visible ? " shown" : " hidden");
  return all;
}

// One run of the program on a terminal of rows x cols, from its start.
struct Player : GamePlayer {
  Player(int rows, int cols) : GamePlayer(KORVALE_BINARY, 10000) { start(rows, cols); }

  // Types keys that only edit: waits until the cursor's row ends in `row_end`.
  bool type(const std::string& keys, const std::string& row_end) {
    session->send(keys);
    return session->wait_until(
        [&](const VtermScreen& s) {
          const std::string row = s.row(s.cursor_row());
          return s.cursor_visible && row.size() >= row_end.size() &&
                 row.compare(row.size() - row_end.size(), row_end.size(), row_end) == 0;
        },
        timeout_ms);
  }
  bool shows_notice(int rows, int cols) {
    return session->wait_until(
        [&](const VtermScreen& s) { return text_of(s) == notice_for(rows, cols); }, timeout_ms);
  }
};

// A whole game at 80x24 beside the same game at 80x25: after every answer,
// after keys typed into an answer, after a resize, after a stop and a
// continue, and through the key wait on the bottom row, rows 1 to 24 and
// the cursor are the same.
TEST(TerminalSizes, EightyByTwentyFourShowsWhatEightyByTwentyFiveShows) {
  Player tall(25, 80);
  Player short_one(24, 80);
  Player* both[] = {&tall, &short_one};
  // Waits until each run satisfies `settled`, then compares them.
  const auto compare = [&](const char* step, const std::function<bool(Player&)>& settled) {
    for (Player* p : both) ASSERT_TRUE(settled(*p)) << step << "\n" << p->screen().dump();
    EXPECT_EQ(window_of(short_one.screen()), window_of(tall.screen())) << step;
  };
  const auto prompt = [](Player& p) { return p.wait_for_prompt(); };
  const auto answer_all = [&](const std::string& text) {
    for (Player* p : both) p->send_answer(text);
  };

  compare("first question", prompt);
  // Refused answers scroll the text window.
  for (int i = 0; i < 9; ++i) {
    answer_all("3,C");
    compare("a refused answer", prompt);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(tall.screen().cursor_row(), window_rows);

  const std::vector<std::string> answers =
      answers_of(std::string(KORVALE_SOURCE_DIR) + "/tests/transcripts/best_strategy_full_game.in");
  ASSERT_GT(answers.size(), 20u);
  ASSERT_EQ(answers.back(), "N");  // the last answer declines another game
  for (std::size_t i = 0; i + 1 < answers.size(); ++i) {
    const std::string& a = answers[i];
    if (i == 5) {
      // Typed key by key, with a correction, before Enter.
      for (Player* p : both) p->session->send("9\x7f" + a.substr(0, 1));
      compare("keys typed into an answer", [&](Player& p) {
        return p.type("", move_question + std::string(" ") + a.substr(0, 1));
      });
      for (Player* p : both) p->send_answer(a.substr(1));
    } else {
      answer_all(a);
    }
    compare("an answer", prompt);
    if (::testing::Test::HasFatalFailure()) return;
    if (i == 8) {
      // A resize to a wider terminal and back: each repaints; the emulator
      // loses its picture first.
      const std::string before = window_of(tall.screen());
      for (const int cols : {100, 80}) {
        for (Player* p : both) {
          p->screen().feed("\x1b[2J\x1b[Hjunk");
          p->session->resize(p->screen().rows(), cols);
        }
        compare("a repaint after a resize", [&](Player& p) {
          return p.session->wait_until([&](const VtermScreen& s) { return window_of(s) == before; },
                                       10000);
        });
      }
    }
    if (i == 12) {
      // Stopped with half an answer typed, the shell's output over the
      // screen, then continued.
      for (Player* p : both) ASSERT_TRUE(p->type("4 ", move_question + std::string(" 4")));
      const std::string before = window_of(tall.screen());
      for (Player* p : both) ASSERT_NO_FATAL_FAILURE(p->stop_and_continue());
      compare("a repaint after a continue", [&](Player& p) {
        return p.session->wait_until([&](const VtermScreen& s) { return window_of(s) == before; },
                                     10000);
      });
      for (Player* p : both) p->session->send("\x15");  // erased again
      compare("the answer erased", [&](Player& p) { return p.type("", move_question); });
    }
  }
  // At the last question, refused answers down to the bottom row, then
  // Ctrl-C: "*Break*" and the key wait on the bottom row.
  ASSERT_NE(tall.screen().row(tall.screen().cursor_row()).find("ANOTHER GAME"), std::string::npos)
      << tall.screen().dump();
  for (int i = 0; i < 8; ++i) {
    answer_all("3,C");
    compare("a refused answer", prompt);
  }
  for (Player* p : both) p->session->send("3 D\x03");
  compare("the key wait", [](Player& p) {
    return p.session->wait_until([](const VtermScreen& s) {
      return s.row(window_rows) == "Hit any key to return to system";
    });
  });
  EXPECT_EQ(tall.screen().row(window_rows - 1), "? 3 D*Break*");
  for (Player* p : both) EXPECT_EQ(p->press_key_to_end(), 0);
  EXPECT_EQ(window_of(short_one.screen()), window_of(tall.screen()));
  EXPECT_EQ(tall.screen().row(25), "");
  // The program wrote the very same bytes for both sizes.
  EXPECT_EQ(short_one.session->output, tall.session->output);
}

// Started on a terminal too small in either dimension: only the notice, on
// a cleared screen with the cursor hidden, whatever is typed meanwhile.
// Grown to 80x25, the screen is what an 80x25 run shows after the same keys.
TEST(TerminalSizes, StartedTooSmallShowsTheNoticeUntilGrown) {
  struct Case {
    int rows;
    int cols;
  };
  for (const Case c : {Case{20, 60}, Case{20, 80}, Case{25, 79}}) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    Player small(c.rows, c.cols);
    small.screen().feed("shell$ korvale\r\n");
    ASSERT_TRUE(small.shows_notice(c.rows, c.cols)) << small.screen().dump();
    EXPECT_FALSE(small.screen().cursor_visible);
    for (int r = 1; r <= c.rows; ++r) {
      EXPECT_LE(static_cast<int>(small.screen().row(r).size()), c.cols) << "row " << r;
    }
    // Keys typed meanwhile wait in the input; nothing of the game shows.
    small.session->send("Y\rX");
    small.session->drain(400);
    EXPECT_EQ(text_of(small.screen()), notice_for(c.rows, c.cols)) << small.screen().dump();
    EXPECT_FALSE(small.screen().cursor_visible);

    Player reference(25, 80);
    ASSERT_TRUE(reference.wait_for_prompt());
    reference.send_answer("Y");
    ASSERT_TRUE(reference.type("X", "DO YOU WANT TO HAVE X OR O ? X"));

    small.session->resize(25, 80);
    ASSERT_TRUE(small.session->wait_until(
        [&](const VtermScreen& s) { return screen_of(s) == screen_of(reference.screen()); }, 10000))
        << small.screen().dump() << "\nexpected\n"
        << reference.screen().dump();
    EXPECT_EQ(small.screen().row(1), title_row);
    // And the game goes on.
    small.send_answer("");
    ASSERT_TRUE(small.session->wait_for_text("DO YOU WANT TO GO FIRST?")) << small.screen().dump();
  }
}

// Shrunk in the middle of an answer: the notice, with the size now; keys
// typed meanwhile wait, Ctrl-C among them; grown back, the screen as it was
// with the answer as typed and the cursor after it, and then the keys act.
TEST(TerminalSizes, ShrunkInTheMiddleOfAnAnswer) {
  Player p(25, 80);
  ASSERT_NO_FATAL_FAILURE(p.to_first_move());
  ASSERT_TRUE(p.type("3 ", move_question + std::string(" 3")));
  const std::string before = screen_of(p.screen());

  p.session->resize(25, 70);
  ASSERT_TRUE(p.shows_notice(25, 70)) << p.screen().dump();
  EXPECT_FALSE(p.screen().cursor_visible);
  // A smaller size still: the notice follows it.
  p.session->resize(12, 40);
  ASSERT_TRUE(p.shows_notice(12, 40)) << p.screen().dump();
  for (int r = 1; r <= 12; ++r) EXPECT_LE(p.screen().row(r).size(), 40u);
  p.session->send("D");
  p.session->drain(400);
  EXPECT_EQ(text_of(p.screen()), notice_for(12, 40));
  EXPECT_FALSE(p.screen().cursor_visible);

  p.session->resize(25, 80);
  ASSERT_TRUE(p.session->wait_until([](const VtermScreen& s) {
    return s.row(17) == std::string(move_question) + " 3 D" && s.cursor_visible;
  })) << p.screen().dump();
  EXPECT_EQ(p.screen().cursor_row(), 17);
  EXPECT_EQ(p.screen().cursor_col(), 29);
  // Apart from the D, everything as before the shrink.
  std::string expected = before;
  expected.replace(expected.find(std::string(move_question) + " 3\n"),
                   std::string(move_question).size() + 2, std::string(move_question) + " 3 D");
  expected.replace(expected.rfind("cursor "), std::string::npos, "cursor 17,29 shown");
  EXPECT_EQ(screen_of(p.screen()), expected);

  // Ctrl-C typed while small waits too, and ends the run once it is taken.
  p.session->resize(20, 80);
  ASSERT_TRUE(p.shows_notice(20, 80)) << p.screen().dump();
  p.session->send("\x03");
  EXPECT_EQ(p.session->wait_exit(600), -1);
  EXPECT_EQ(text_of(p.screen()), notice_for(20, 80));
  p.session->resize(25, 80);
  ASSERT_TRUE(p.session->wait_for_text("Hit any key to return to system")) << p.screen().dump();
  EXPECT_EQ(p.screen().row(17), std::string(move_question) + " 3 D*Break*");

  // The key wait takes no key while small either.
  p.session->drain(800);
  p.session->resize(10, 50);
  ASSERT_TRUE(p.shows_notice(10, 50)) << p.screen().dump();
  p.session->send("x");
  EXPECT_EQ(p.session->wait_exit(600), -1);
  p.session->resize(25, 80);
  EXPECT_EQ(p.session->wait_exit(10000), 0);
  EXPECT_EQ(p.screen().row(18), "Hit any key to return to system");
  EXPECT_TRUE(p.screen().cursor_visible);
  EXPECT_TRUE(same_settings(p.session->settings(), p.session->initial_settings));
}

}  // namespace
}  // namespace korvale::testing
