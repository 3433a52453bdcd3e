/*
 * Runs sequences of keys through apply_key on a LineEdit and checks what they leave behind: the
 * text, the edit position and the insert flag. The EditStep that each call returns is checked as
 * well, since it tells the caller whether to beep, to show part of the line again, to take the
 * line as finished or to break the program. Nothing is drawn and no terminal takes part, so the
 * state is built by the keys alone and their order matters. The last test covers the mapping from
 * bytes of an input stream to keys.
 */
#include "services/editor/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/keys/keys.h"
#include "support/key_literals.h"

namespace korvale {
namespace {

// The position counts from 0, so a position equal to the line's length is the end of the line. A
// row that leaves out the last field still checks that insert mode is off.
struct EditCase {
  const char* name;
  std::vector<Key> keys;
  const char* line;
  std::size_t pos;
  bool insert = false;
};

// Starts from an empty line in overwrite mode and drops the step of each key, so callers see only
// the final state. A test that needs a step applies that key itself.
LineEdit edit_with(const std::vector<Key>& keys) {
  LineEdit edit;
  for (const Key k : keys) apply_key(edit, k);
  return edit;
}

// The keys' effects on the line, the edit position and the mode.
TEST(LineEditor, KeyTable) {
  using enum Key;
  using key::typed;
  // For example, "AB", insert, left, "X": the position is 2, left takes it to 1 and ends insert
  // mode, so X replaces B and gives "AX" at 2. With tab after "ABC", five blanks fill columns 3 to
  // 7 and X lands at 8, leaving the position at 9.
  const EditCase cases[] = {
      {"typing appends", keys("ABC"), "ABC", 3},
      {"overwrite replaces", keys("ABC", home, "X"), "XBC", 1},
      {"insert inserts before", keys("ABC", left, insert, "X"), "ABXC", 3, true},
      {"left ends insert mode", keys("AB", insert, left, "X"), "AX", 2},
      {"home ends insert mode", keys("AB", insert, home, "X"), "XB", 1},
      {"backspace deletes before", keys("ABC", left, backspace), "AC", 1},
      {"backspace at 0 deletes at the position", keys("ABC", home, backspace), "BC", 0},
      {"backspace keeps insert mode", keys("AB", insert, backspace, "X"), "AX", 2, true},
      {"delete at the position", keys("ABC", home, delete_key), "BC", 0},
      {"delete at the end does nothing", keys("AB", delete_key), "AB", 2},
      {"left at 0 does nothing", keys(left, "A"), "A", 1},
      {"right moves", keys("AB", home, right, "X"), "AX", 2},
      {"right at the end types a blank", keys("AB", right), "AB ", 3},
      {"end", keys("AB", home, end, "C"), "ABC", 3},
      {"ctrl-end erases to the end", keys("ABCD", left, left, ctrl_end), "AB", 2},
      {"escape erases the line", keys("AB", escape), "", 0},
      {"ctrl-u erases the line", keys("AB", ctrl_u), "", 0},
      {"tab to a multiple of 8", keys("ABC", tab, "X"), "ABC     X", 9},
      {"tab at a multiple of 8 types 8", {tab}, "        ", 8},
      {"tab overwrites", keys("ABCD", home, tab), "        ", 8},
      {"ctrl-enter does nothing but end insert mode", keys("A", insert, ctrl_enter), "A", 1},
      {"typed control characters", keys("\x01\x04\x0f\x10\x11\x13\x16\x1a"),
       "\x01\x04\x0f\x10\x11\x13\x16\x1a", 8},
      {"a typed glyph whatever its code", {typed(127), typed(13)}, "\x7f\r", 2},
      {"ctrl-left to the word start", keys("AB CD", ctrl_left), "AB CD", 3},
      {"ctrl-left over separators", keys("AB  ", ctrl_left), "AB  ", 0},
      {"ctrl-left from inside a word", keys("AB CD", left, ctrl_left), "AB CD", 3},
      {"ctrl-right to the next word", keys("AB, C", home, ctrl_right), "AB, C", 4},
      {"ctrl-right to the end", keys("AB", home, ctrl_right), "AB", 2},
      {"ctrl-left from a word start to the word before",
       keys("AB CD EF", left, left, ctrl_left, ctrl_left), "AB CD EF", 0},
      {"ctrl-right from separators to the word after them",
       keys("AB  CD", home, right, right, right, ctrl_right), "AB  CD", 4},
      {"ctrl-left at the start and ctrl-right at the end stay",
       keys("AB", ctrl_right, home, ctrl_left), "AB", 0},
      {"word moves end insert mode", keys("AB", insert, ctrl_left), "AB", 0},
      {"8-bit codes are word separators",
       keys("A\xe9"
            "B",
            ctrl_left),
       "A\xe9"
       "B",
       2},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LineEdit edit = edit_with(c.keys);
    EXPECT_EQ(edit.line, c.line);
    EXPECT_EQ(edit.pos, c.pos);
    EXPECT_EQ(edit.insert, c.insert);
  }
}

TEST(LineEditor, EnterAndCtrlCEndTheLine) {
  // Insert comes after home because home would end the mode again, and Enter must be seen to end
  // it.
  LineEdit edit = edit_with({'3'_key, ' '_key, 'D'_key, Key::home, Key::insert});
  const EditStep enter = apply_key(edit, Key::enter);
  EXPECT_TRUE(enter.complete);
  EXPECT_FALSE(edit.insert);
  EXPECT_EQ(edit.line, "3 D");

  // The same edit goes on after Enter, which left its text in place; 3 is the length of "3 D".
  const EditStep on_break = apply_key(edit, Key::ctrl_c);
  EXPECT_TRUE(on_break.break_program);
  EXPECT_EQ(edit.pos, 3u);  // the edit position moves to the end of the line
}

// The keys of the beep row beep and change nothing; the keys that do nothing
// and the keys not named change nothing either; and neither ends insert
// mode. The line "AB" is in insert mode with the edit position on B.
TEST(LineEditor, KeysThatBeepAndKeysThatDoNothing) {
  using enum Key;
  struct Case {
    Key key;
    bool beeps;
  };
  const Case cases[] = {
      {up, true},
      {down, true},
      {page_up, true},
      {page_down, true},
      {ctrl_home, true},
      {ctrl_page_up, true},
      {ctrl_page_down, true},
      {shift_tab, true},
      {ctrl_2, true},
      {ctrl_g, true},
      {modified_function_key, true},
      {alt_letter_or_digit, true},
      {function_key, false},
      {ctrl_t, false},
      {other, false},
      {none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.key));
    // Each key gets its own edit, so a change made by one cannot be hidden by the next. Left takes
    // the position from 2 to 1 and must come before insert, which it would otherwise end.
    LineEdit edit = edit_with(keys("AB", left, insert));
    const EditStep step = apply_key(edit, c.key);
    EXPECT_EQ(step.beep, c.beeps);
    // npos is the mark for a step that changed no text.
    EXPECT_EQ(step.changed_from, std::string::npos);
    EXPECT_FALSE(step.complete || step.break_program);
    EXPECT_EQ(edit.line, "AB");
    EXPECT_EQ(edit.pos, 1u);
    EXPECT_TRUE(edit.insert);
  }
}

TEST(LineEditor, LimitOf255Characters) {
  LineEdit edit;
  // An assertion rather than an expectation, because a beep before the line is full would make the
  // checks below meaningless.
  for (int i = 0; i < 255; ++i) ASSERT_FALSE(apply_key(edit, 'A'_key).beep);
  const EditStep refused = apply_key(edit, 'B'_key);
  EXPECT_TRUE(refused.beep);
  EXPECT_EQ(edit.line, std::string(255, 'A'));
  EXPECT_TRUE(apply_key(edit, Key::right).beep);  // its blank is refused too
  // Overwriting inside a full line is still allowed: it does not lengthen it.
  apply_key(edit, Key::home);
  // Home put the position at 0, so B replaces the first A and the length stays 255.
  EXPECT_FALSE(apply_key(edit, 'B'_key).beep);
  EXPECT_EQ(edit.line[0], 'B');
  apply_key(edit, Key::insert);
  EXPECT_TRUE(apply_key(edit, 'C'_key).beep);
  EXPECT_EQ(edit.line.size(), 255u);
}

TEST(LineEditor, TabThatWouldPassTheLimitAddsNoBlankAtAll) {
  LineEdit edit;
  for (int i = 0; i < 250; ++i) apply_key(edit, 'A'_key);
  EXPECT_TRUE(apply_key(edit, Key::tab).beep);  // six blanks would make 256
  // Five of the six blanks would still have fitted, 250 + 5 = 255, so an unchanged length shows
  // that the tab is refused as a whole.
  EXPECT_EQ(edit.line.size(), 250u);

  LineEdit shorter;
  for (int i = 0; i < 247; ++i) apply_key(shorter, 'A'_key);
  EXPECT_FALSE(apply_key(shorter, Key::tab).beep);  // one blank makes 248
  EXPECT_EQ(shorter.line, std::string(247, 'A') + " ");
}

TEST(LineEditor, ChangedFromMarksWhatMustBeShownAgain) {
  LineEdit edit = edit_with(keys("ABCD"));
  apply_key(edit, Key::left);
  apply_key(edit, Key::left);
  EditStep step = apply_key(edit, Key::backspace);
  // Two lefts take the position from 4 to 2, and backspace removes the B at index 1. C and D move
  // down, so the line differs from index 1 on; the old length of 4 tells how far the earlier text
  // reached.
  EXPECT_EQ(step.changed_from, 1u);
  EXPECT_EQ(step.old_length, 4u);
  // A step speaks for its own key only: a mere move reports no change, even right after a
  // deletion.
  step = apply_key(edit, Key::left);
  EXPECT_EQ(step.changed_from, std::string::npos);
}

TEST(LineEditor, StreamByteZeroTypes254) {
  // In a stream, byte 127 is the delete key, whereas the decoder for terminal bytes takes 127 as
  // backspace.
  EXPECT_EQ(key_from_stream_byte(0), key::typed(254));
  EXPECT_EQ(key_from_stream_byte(127), Key::delete_key);
  EXPECT_EQ(key_from_stream_byte('A'), 'A'_key);
}

}  // namespace
}  // namespace korvale
