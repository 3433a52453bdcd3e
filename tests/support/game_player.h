// A player at the real program behind a pseudo-terminal: each answer is
// typed once the prompt shows. The program shows the cursor only while it
// waits for an answer, so a prompt is there once the cursor has been shown
// again since the last answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/pty_session.h"

namespace korvale::testing {

inline constexpr const char* move_question = "YOUR MOVE -- (ROW COL) ?";

class GamePlayer {
 public:
  // Plays `program`; every wait of the player gives up after timeout_ms.
  GamePlayer(const char* program, int timeout_ms);

  // Starts a new run on a terminal of rows x cols; the last one, if any, is
  // killed.
  void start(int rows = 25, int cols = 80, const PtyOptions& options = {});
  VtermScreen& screen() { return session->screen; }

  // Until the cursor has been shown again since the last answer.
  bool wait_for_prompt();
  // Types `text` and Enter at once, without waiting for the prompt.
  void send_answer(const std::string& text);
  // Waits for the prompt (a fatal failure when none comes), then answers.
  void answer(const std::string& text);
  // Best strategy, X, the human first: up to the prompt of the first move
  // question.
  void to_first_move();
  // The shortest whole game: the computer first, the human's turn forfeited
  // and X wiped out; up to the prompt of the play-again question.
  void to_another_game_question();
  // Types `keys` and waits until the cursor's row reads `row`.
  bool type_until_row(const std::string& keys, const std::string& row);
  // Stops the run from outside and waits until the terminal's settings are
  // as they were before it started (a fatal failure when that does not
  // come); then, the screen cleared and written over as a shell would,
  // continues it.
  void stop_and_continue();
  // With the program waiting for a key, the cursor shown: makes it draw the
  // screen whole again (SIGWINCH, a repaint request with no change of size)
  // and waits until it has; where the screen then differs from the screen
  // before, "" when nowhere. The screen the terminal showed at the wait was
  // what a whole repaint of the program's model draws exactly when it is "".
  std::string repaint_difference();
  // The key wait: once "Hit any key" shows, a key typed after the pause ends
  // the run (it is typed until the run ends); the status.
  int press_key_to_end();

  std::unique_ptr<PtySession> session;
  int shown_at_answer = 0;  // the screen's cursor_shown when the last answer went
  int timeout_ms;

 private:
  const char* program_;
};

// The answers of a transcript's .in file: its lines, without their CR.
std::vector<std::string> answers_of(const std::string& path);

}  // namespace korvale::testing
