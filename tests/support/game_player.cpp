/*
 * Scripts a human player by turning what the emulated screen shows into the timing of keystrokes.
 * Steps wait on a condition over the screen, then write keys to the session. The link between
 * waiting and typing is shown_at_answer, a snapshot of the count of cursor showings that the next
 * prompt has to exceed. The other methods need start first, because the session pointer is empty
 * until then. A failed ASSERT leaves only the method it stands in, so a caller that must not go on
 * has to check for a fatal failure.
 */
#include "support/game_player.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

namespace korvale::testing {

GamePlayer::GamePlayer(const char* program, int timeout) : timeout_ms(timeout), program_(program) {}

void GamePlayer::start(int rows, int cols, const PtyOptions& options) {
  // Dropping the old session first kills and reaps its child before the new one starts; assignment
  // alone would keep both alive for a moment.
  session.reset();
  session = std::make_unique<PtySession>(program_, rows, cols, options);
  shown_at_answer = 0;
}

bool GamePlayer::wait_for_prompt() {
  // Visibility alone is not enough: just after an answer the old prompt's cursor can still be on
  // the screen. With the count at 3 when the answer went, only a visible cursor and a count of 4
  // or more pass.
  return session->wait_until(
      [this](const VtermScreen& s) { return s.cursor_visible && s.cursor_shown > shown_at_answer; },
      timeout_ms);
}

void GamePlayer::send_answer(const std::string& text) {
  shown_at_answer = screen().cursor_shown;
  session->send(text + "\r");
}

void GamePlayer::answer(const std::string& text) {
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
  send_answer(text);
}

void GamePlayer::to_first_move() {
  answer("Y");
  answer("X");
  answer("Y");
  ASSERT_TRUE(session->wait_for_text(move_question, timeout_ms)) << screen().dump();
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
}

void GamePlayer::to_another_game_question() {
  answer("N");
  answer("X");
  answer("N");  // the computer opens on E3, leaving X one piece
  answer("0");
  answer("Y");  // forfeit; the computer's reply takes the last X
  ASSERT_TRUE(session->wait_for_text("DO YOU WANT TO PLAY ANOTHER GAME?", timeout_ms))
      << screen().dump();
  ASSERT_TRUE(wait_for_prompt()) << screen().dump();
}

bool GamePlayer::type_until_row(const std::string& keys, const std::string& row) {
  session->send(keys);
  return session->wait_until([&](const VtermScreen& s) { return s.row(s.cursor_row()) == row; },
                             timeout_ms);
}

void GamePlayer::stop_and_continue() {
  kill(session->pid(), SIGTSTP);
  ASSERT_TRUE(session->wait_until(
      [this](const VtermScreen&) {
        // Waiting here also keeps reading the program's output, which the wait for the stop below
        // does not do.
        return same_settings(session->settings(), session->initial_settings);
      },
      timeout_ms))
      << screen().dump();
  // The continue comes once the process has stopped, as a shell sends it.
  const int stopped = session->wait_exit_or_stop_unread(timeout_ms);
  // Codes of 256 and more mean a stop, so a program that ended instead fails here. Either signal
  // may be the one that finally stops it.
  ASSERT_TRUE(stopped == 256 + SIGTSTP || stopped == 256 + SIGSTOP) << stopped;
  // Whatever the shell did to the screen meanwhile.
  screen().feed("\x1b[2J\x1b[Hshell$ fg");
  kill(session->pid(), SIGCONT);
}

std::string GamePlayer::repaint_difference() {
  // A reference to the live screen: after the wait below it shows the repainted state, so
  // everything to compare is copied out first.
  const VtermScreen& s = screen();
  std::string rows_before[26];
  for (int r = 1; r <= s.rows() && r <= 25; ++r) rows_before[r] = s.row(r);
  const int row = s.cursor_row();
  const int col = s.cursor_col();
  const bool visible = s.cursor_visible;
  const int shape = s.cursor_shape;
  const int shown = s.cursor_shown;
  kill(session->pid(), SIGWINCH);
  // The repaint hides the cursor first and shows it again last.
  if (!session->wait_until([shown](const VtermScreen& now) { return now.cursor_shown > shown; },
                           timeout_ms)) {
    return "no repaint came\n" + s.dump();
  }
  for (int r = 1; r <= s.rows() && r <= 25; ++r) {
    if (s.row(r) != rows_before[r]) {
      return "row " + std::to_string(r) + " was \"" + rows_before[r] + "\", repainted \"" +
             s.row(r) + "\"\n" + s.dump();
    }
  }
  if (s.cursor_row() != row || s.cursor_col() != col || s.cursor_visible != visible ||
      s.cursor_shape != shape) {
    return "the cursor was at " + std::to_string(row) + "," + std::to_string(col) + " shape " +
           std::to_string(shape) + ", repainted at " + std::to_string(s.cursor_row()) + "," +
           std::to_string(s.cursor_col()) + " shape " + std::to_string(s.cursor_shape) + "\n" +
           s.dump();
  }
  return "";
}

int GamePlayer::press_key_to_end() {
  EXPECT_TRUE(session->wait_for_text("Hit any key to return to system", timeout_ms))
      << screen().dump();
  // A key typed during the pause is dropped: typed again until one is taken
  // after it, however late the pause ends.
  const std::int64_t deadline = now_ms() + timeout_ms;
  // Each try gives the program 250 ms to end. The result is its decoded status, or -1 if it still
  // runs at the deadline.
  for (;;) {
    session->send("x");
    const int status = session->wait_exit(250);
    if (status != -1 || now_ms() >= deadline) return status;
  }
}

std::vector<std::string> answers_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream all;
  all << file.rdbuf();
  std::vector<std::string> answers;
  std::string line;
  for (const char c : all.str()) {
    if (c == '\n') {
      // Only a CR right before the line feed is dropped, so "Y\r\n\r\n" gives "Y" and an empty
      // answer.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      answers.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return answers;
}

}  // namespace korvale::testing
