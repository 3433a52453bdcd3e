// The real program at a pseudo-terminal, its output read through libvterm:
// what a user sees and types, row by row.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/game_player.h"
#include "support/pty_session.h"

namespace korvale::testing {
namespace {

constexpr const char* title_row = "                   *** KORVALE ***";

// The row of the move question with `line` typed after its "? " (rows are
// read without their trailing blanks).
std::string move_row(const std::string& line = {}) {
  return line.empty() ? move_question : std::string(move_question) + " " + line;
}

class TerminalGame : public ::testing::Test, public GamePlayer {
 protected:
  TerminalGame() : GamePlayer(KORVALE_BINARY, 5000) {}
};

TEST_F(TerminalGame, QuestionsAnswersAndTheBoard) {
  start();
  ASSERT_TRUE(wait_for_prompt());
  EXPECT_EQ(screen().row(1), title_row);
  EXPECT_EQ(screen().row(2), "");
  EXPECT_EQ(screen().row(3), "SHOULD I PLAY MY BEST STRATEGY?");
  EXPECT_EQ(screen().cursor_row(), 3);
  EXPECT_EQ(screen().cursor_col(), 33);
  EXPECT_EQ(screen().cursor_shape, 2);  // underline: overwrite mode
  to_first_move();
  const char* expected[] = {
      title_row,
      "",
      "SHOULD I PLAY MY BEST STRATEGY? Y",
      "DO YOU WANT TO HAVE X OR O ? X",
      "DO YOU WANT TO GO FIRST? Y",
      "",
      "    A B C D E F G H       COMPUTER           HUMAN",
      " 1  . . . . . . . .         2                 2",
      " 2  . . . . . . . .",
      " 3  . . . . . . . .",
      " 4  . . . O X . . .",
      " 5  . . . X O . . .",
      " 6  . . . . . . . .",
      " 7  . . . . . . . .",
      " 8  . . . . . . . .",
      "",
      move_question,
  };
  for (int r = 1; r <= 17; ++r) {
    EXPECT_EQ(screen().row(r), expected[r - 1]) << "row " << r << "\n" << screen().dump();
  }
  for (int r = 18; r <= 25; ++r) EXPECT_EQ(screen().row(r), "") << "row " << r;
  EXPECT_EQ(screen().cursor_row(), 17);
  EXPECT_EQ(screen().cursor_col(), 26);
  // A legal move; the computer's reply comes on a cleared screen.
  answer("3 D");
  ASSERT_TRUE(session->wait_for_text("I WILL MOVE TO")) << screen().dump();
  ASSERT_TRUE(wait_for_prompt());
  EXPECT_EQ(screen().row(2), "THAT GIVES ME  1  OF YOUR PIECES");
  EXPECT_EQ(screen().row(5), " 1  . . . . . . . .         3                 3");
  EXPECT_EQ(screen().row(14), move_question);
  EXPECT_EQ(screen().cursor_row(), 14);
}

// The editor at the terminal, key sequences as a terminal sends them. Each
// case starts from an empty answer at the move question and ends with
// Ctrl-U, which erases the line again.
TEST_F(TerminalGame, LineEditorKeys) {
  start();
  to_first_move();
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
    int shape;  // 1 block (insert mode), 2 underline (overwrite mode)
  };
  const Case cases[] = {
      {"typing", "3 D", "3 D", 2},
      {"overwrite after left", "ABC\x1b[D\x1b[DX", "AXC", 2},
      {"insert after home", "ABC\x1b[H\x1b[2~X", "XABC", 1},
      {"backspace arriving as 127", "ABC\x7f", "AB", 2},
      {"backspace arriving as 8", "ABC\x08\x08", "A", 2},
      {"the delete key's sequence", "ABC\x1b[H\x1b[3~", "BC", 2},
      {"ctrl-left then ctrl-end", "AB-CD\x1b[1;5D\x1b[1;5F", "AB-", 2},
      {"end after home", "AB\x1bOH\x1bOFC", "ABC", 2},
      {"tab", "A\t|", "A       |", 2},
      {"a glyph typed as UTF-8",
       "A\xe2\x98\xba"
       "B",
       "A\u263a"
       "B",
       2},
      {"function keys do nothing",
       "A\x1bOP\x1b[15~\x1b[[A"
       "B",
       "AB", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(type_until_row(c.keys, move_row(c.line))) << screen().dump();
    EXPECT_EQ(screen().cursor_shape, c.shape);
    ASSERT_TRUE(type_until_row("\x15", move_row())) << screen().dump();
  }
  // A lone Esc erases the line once its wait has passed.
  ASSERT_TRUE(type_until_row("AB", move_row("AB")));
  EXPECT_TRUE(type_until_row("\x1b", move_row())) << screen().dump();
  EXPECT_TRUE(type_until_row("Z", move_row("Z"))) << screen().dump();
  // The cursor follows the edit position.
  ASSERT_TRUE(
      type_until_row("\x15"
                     "ABCD\x1b[D\x1b[D",
                     move_row("ABCD")));
  EXPECT_TRUE(session->wait_until([](const VtermScreen& s) { return s.cursor_col() == 28; }))
      << screen().dump();
}

// 255 characters fit, the 256th beeps and changes nothing; the line runs on
// over the following rows.
TEST_F(TerminalGame, LineLimit) {
  start();
  to_first_move();
  const int bells = screen().bells;
  session->send(std::string(255, 'A'));
  ASSERT_TRUE(session->wait_until([](const VtermScreen& s) {
    return s.row(20) == std::string(40, 'A') && s.cursor_row() == 20 && s.cursor_col() == 41;
  })) << screen().dump();
  EXPECT_EQ(screen().row(17), move_row(std::string(55, 'A')));
  EXPECT_EQ(screen().row(18), std::string(80, 'A'));
  EXPECT_EQ(screen().row(19), std::string(80, 'A'));
  session->send("B");
  ASSERT_TRUE(session->wait_until([&](const VtermScreen& s) { return s.bells > bells; }));
  session->drain(100);
  EXPECT_EQ(screen().row(20), std::string(40, 'A'));
  EXPECT_EQ(screen().cursor_col(), 41);
  // Erased, the rows are blank again.
  ASSERT_TRUE(type_until_row("\x15", move_row()));
  EXPECT_EQ(screen().row(18), "");
  EXPECT_EQ(screen().row(20), "");
}

// Ctrl-C at a question: "*Break*" right after the typed text, even with the
// edit position inside it, the key wait on the next row, status 0, and the
// terminal's settings as they were.
TEST_F(TerminalGame, BreakAtAQuestion) {
  start();
  to_first_move();
  ASSERT_TRUE(type_until_row("3 D\x1b[H", move_row("3 D")));
  session->send("\x03");
  ASSERT_TRUE(session->wait_for_text("*Break*")) << screen().dump();
  EXPECT_EQ(screen().row(17), move_row("3 D*Break*"));
  EXPECT_EQ(screen().row(18), "Hit any key to return to system");
  // Keys typed during the pause are dropped, and so is what the last key
  // leaves: nothing reaches the shell.
  session->send("qq");
  EXPECT_EQ(press_key_to_end(), 0);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  EXPECT_EQ(screen().cursor_row(), 19);
  EXPECT_EQ(screen().cursor_col(), 1);
  EXPECT_TRUE(screen().cursor_visible);
  EXPECT_EQ(screen().row(17), move_row("3 D*Break*"));
}

// The normal end: "THANKS FOR PLAYING", then the process ends at once with
// status 0, no key wait, the screen kept, the cursor shown below the last
// line and the terminal's settings as they were.
TEST_F(TerminalGame, NormalEndGivesTheTerminalBack) {
  start();
  to_another_game_question();
  answer("N");
  EXPECT_EQ(session->wait_exit(), 0);
  EXPECT_EQ(screen().row(15).substr(0, 16), "YOU HAVE  0 PIEC");
  EXPECT_EQ(screen().row(16), "THAT WAS A PERFECT GAME!!!");
  EXPECT_EQ(screen().row(18), "DO YOU WANT TO PLAY ANOTHER GAME? N");
  EXPECT_EQ(screen().row(19), "THANKS FOR PLAYING");
  EXPECT_EQ(screen().row(20), "");
  EXPECT_EQ(screen().row(21), "");
  EXPECT_EQ(screen().cursor_row(), 20);
  EXPECT_EQ(screen().cursor_col(), 1);
  EXPECT_TRUE(screen().cursor_visible);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
}

TEST_F(TerminalGame, RunTimeErrorReport) {
  start();
  to_first_move();
  answer("1E39 A");
  ASSERT_TRUE(session->wait_for_text("Overflow in module KORVA    at address ")) << screen().dump();
  EXPECT_EQ(screen().row(17), move_row("1E39 A"));
  EXPECT_EQ(screen().row(18), "");
  EXPECT_EQ(screen().row(19).substr(0, 39), "Overflow in module KORVA    at address ");
  EXPECT_EQ(screen().row(19).size(), 48u);
  EXPECT_EQ(screen().row(20), "");
  EXPECT_EQ(screen().row(21), "Hit any key to return to system");
  EXPECT_EQ(press_key_to_end(), 0);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
  EXPECT_EQ(screen().cursor_row(), 22);
}

// A signal from outside gives the terminal back before the process goes.
TEST_F(TerminalGame, TerminatedBySignal) {
  struct Case {
    int signal_number;
  };
  for (const Case c : {Case{SIGTERM}, Case{SIGHUP}, Case{SIGINT}}) {
    SCOPED_TRACE(c.signal_number);
    start();
    ASSERT_TRUE(wait_for_prompt());
    EXPECT_FALSE(same_settings(session->settings(), session->initial_settings));
    kill(session->pid(), c.signal_number);
    EXPECT_EQ(session->wait_exit(), 128 + c.signal_number);
    EXPECT_TRUE(same_settings(session->settings(), session->initial_settings));
    EXPECT_TRUE(screen().cursor_visible);
    // The whole screen scrolls again.
    screen().feed("\x1b[25;1HEND\n");
    EXPECT_EQ(screen().row(24), "END");
  }
}

// Stopped from outside, the terminal is the shell's; continued, the program
// takes it back and draws its screen again.
TEST_F(TerminalGame, StopAndContinue) {
  start();
  to_first_move();
  ASSERT_TRUE(type_until_row("3 D", move_row("3 D")));
  ASSERT_NO_FATAL_FAILURE(stop_and_continue());
  ASSERT_TRUE(session->wait_until([](const VtermScreen& s) {
    return s.row(1) == title_row && s.cursor_visible;
  })) << screen().dump();
  EXPECT_EQ(screen().row(17), move_row("3 D"));
  EXPECT_EQ(screen().cursor_row(), 17);
  EXPECT_EQ(screen().cursor_col(), 29);
  EXPECT_EQ(screen().row(11), " 4  . . . O X . . .");
  // Raw mode again: a key arrives at once, and Ctrl-C is a key.
  EXPECT_FALSE(same_settings(session->settings(), session->initial_settings));
  ASSERT_TRUE(type_until_row("X", move_row("3 DX")));
  session->send("\x03");
  EXPECT_EQ(press_key_to_end(), 0);
}

// A resize redraws the screen from the program's own picture of it.
TEST_F(TerminalGame, ResizeRepaints) {
  start();
  to_first_move();
  ASSERT_TRUE(type_until_row("4 C", move_row("4 C")));
  screen().feed("\x1b[2J\x1b[r\x1b[5;5Hgarbage");
  session->resize(30, 100);
  ASSERT_TRUE(session->wait_until([](const VtermScreen& s) { return s.row(1) == title_row; }))
      << screen().dump();
  EXPECT_EQ(screen().row(5), "DO YOU WANT TO GO FIRST? Y");
  EXPECT_EQ(screen().row(17), move_row("4 C"));
  EXPECT_EQ(screen().cursor_row(), 17);
  EXPECT_EQ(screen().cursor_col(), 29);
  EXPECT_TRUE(screen().cursor_visible);
}

// On a larger terminal the game keeps to the top-left 80x25: its text
// window scrolls in rows 1..24 and the rows below stay blank.
TEST_F(TerminalGame, LargerTerminal) {
  start(30, 100);
  ASSERT_TRUE(wait_for_prompt());
  EXPECT_EQ(screen().row(1), title_row);
  EXPECT_EQ(screen().cursor_row(), 3);
  // Refused answers: each adds its row, an empty row and "Redo from start".
  for (int i = 0; i < 8; ++i) answer("3,C");
  ASSERT_TRUE(wait_for_prompt());
  EXPECT_EQ(screen().cursor_row(), 24);
  EXPECT_EQ(screen().row(24), "?");
  EXPECT_EQ(screen().row(23), "Redo from start");
  for (int r = 25; r <= 30; ++r) EXPECT_EQ(screen().row(r), "") << "row " << r;
  answer("Y");
  ASSERT_TRUE(session->wait_for_text("X OR O")) << screen().dump();
  EXPECT_EQ(screen().row(24), "DO YOU WANT TO HAVE X OR O ?");
}

// With the standard output a pipe, not one control sequence goes into it,
// whether the input is a terminal or a pipe too.
TEST(TerminalStreams, NoControlSequencesIntoAPipe) {
  {
    PtySession session(KORVALE_BINARY, 25, 80, true);
    const auto shows = [&session](const char* text) {
      return session.wait_until([&session, text](const VtermScreen&) {
        return session.output.find(text) != std::string::npos;
      });
    };
    ASSERT_TRUE(shows("STRATEGY? ")) << session.output;
    session.send("Y\rX\r");
    ASSERT_TRUE(shows("GO FIRST? ")) << session.output;
    session.send("3 D\x03");
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_NE(session.output.find("SHOULD I PLAY MY BEST STRATEGY? Y\r\n"), std::string::npos)
        << session.output;
    EXPECT_NE(session.output.find("*Break*"), std::string::npos) << session.output;
    EXPECT_EQ(session.output.find('\x1b'), std::string::npos) << session.output;
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
  }
  int status = -1;
  const std::string output = run_with_pipes(KORVALE_BINARY, "Y\r\nX\r\nY\r\n3 D\r\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("Input past end of file"), std::string::npos) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
}

}  // namespace
}  // namespace korvale::testing
