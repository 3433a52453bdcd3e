#include "services/editor/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/terminal/keys.h"

namespace korvale {
namespace {

struct EditCase {
  const char* name;
  std::vector<int> keys;
  const char* line;
  std::size_t pos;
  bool insert = false;
};

LineEdit edit_with(const std::vector<int>& keys) {
  LineEdit edit;
  for (const int k : keys) apply_key(edit, k);
  return edit;
}

// The keys' effects on the line, the edit position and the mode.
TEST(LineEditor, KeyTable) {
  using namespace key;
  const EditCase cases[] = {
      {"typing appends", {'A', 'B', 'C'}, "ABC", 3},
      {"overwrite replaces", {'A', 'B', 'C', home, 'X'}, "XBC", 1},
      {"insert inserts before", {'A', 'B', 'C', left, insert, 'X'}, "ABXC", 3, true},
      {"left ends insert mode", {'A', 'B', insert, left, 'X'}, "AX", 2},
      {"home ends insert mode", {'A', 'B', insert, home, 'X'}, "XB", 1},
      {"backspace deletes before", {'A', 'B', 'C', left, backspace}, "AC", 1},
      {"backspace at 0 deletes at the position", {'A', 'B', 'C', home, backspace}, "BC", 0},
      {"backspace keeps insert mode", {'A', 'B', insert, backspace, 'X'}, "AX", 2, true},
      {"delete at the position", {'A', 'B', 'C', home, delete_key}, "BC", 0},
      {"delete at the end does nothing", {'A', 'B', delete_key}, "AB", 2},
      {"left at 0 does nothing", {left, 'A'}, "A", 1},
      {"right moves", {'A', 'B', home, right, 'X'}, "AX", 2},
      {"right at the end types a blank", {'A', 'B', right}, "AB ", 3},
      {"end", {'A', 'B', home, end, 'C'}, "ABC", 3},
      {"ctrl-end erases to the end", {'A', 'B', 'C', 'D', left, left, erase_to_end}, "AB", 2},
      {"escape erases the line", {'A', 'B', escape}, "", 0},
      {"ctrl-u erases the line", {'A', 'B', erase_line}, "", 0},
      {"tab to a multiple of 8", {'A', 'B', 'C', tab, 'X'}, "ABC     X", 9},
      {"tab at a multiple of 8 types 8", {tab}, "        ", 8},
      {"tab overwrites", {'A', 'B', 'C', 'D', home, tab}, "        ", 8},
      {"line feed does nothing but end insert mode", {'A', insert, line_feed}, "A", 1},
      {"beep keys change nothing", {'A', up, down, bell, ctrl_home}, "A", 1},
      {"typed control characters",
       {1, 4, 15, 16, 17, 19, 22, 26},
       "\x01\x04\x0f\x10\x11\x13\x16\x1a",
       8},
      {"ctrl-t and ignored keys do nothing", {'A', ctrl_t, ignored}, "A", 1},
      {"a typed glyph whatever its code", {typed(127), typed(13)}, "\x7f\r", 2},
      {"ctrl-left to the word start", {'A', 'B', ' ', 'C', 'D', word_left}, "AB CD", 3},
      {"ctrl-left over separators", {'A', 'B', ' ', ' ', word_left}, "AB  ", 0},
      {"ctrl-left from inside a word", {'A', 'B', ' ', 'C', 'D', left, word_left}, "AB CD", 3},
      {"ctrl-right to the next word", {'A', 'B', ',', ' ', 'C', home, word_right}, "AB, C", 4},
      {"ctrl-right to the end", {'A', 'B', home, word_right}, "AB", 2},
      {"8-bit codes are word separators",
       {'A', 0xE9, 'B', word_left},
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
  LineEdit edit = edit_with({'3', ' ', 'D', key::home, key::insert});
  const EditStep enter = apply_key(edit, key::enter);
  EXPECT_TRUE(enter.complete);
  EXPECT_FALSE(edit.insert);
  EXPECT_EQ(edit.line, "3 D");

  const EditStep stop = apply_key(edit, key::ctrl_c);
  EXPECT_TRUE(stop.stop);
  EXPECT_EQ(edit.pos, 3u);  // the edit position moves to the end of the line
}

TEST(LineEditor, LimitOf255Characters) {
  LineEdit edit;
  for (int i = 0; i < 255; ++i) ASSERT_FALSE(apply_key(edit, 'A').beep);
  const EditStep refused = apply_key(edit, 'B');
  EXPECT_TRUE(refused.beep);
  EXPECT_EQ(edit.line, std::string(255, 'A'));
  EXPECT_TRUE(apply_key(edit, key::right).beep);  // its blank is refused too
  // Overwriting inside a full line is still allowed: it does not lengthen it.
  apply_key(edit, key::home);
  EXPECT_FALSE(apply_key(edit, 'B').beep);
  EXPECT_EQ(edit.line[0], 'B');
  apply_key(edit, key::insert);
  EXPECT_TRUE(apply_key(edit, 'C').beep);
  EXPECT_EQ(edit.line.size(), 255u);
}

TEST(LineEditor, TabThatWouldPassTheLimitAddsNoBlankAtAll) {
  LineEdit edit;
  for (int i = 0; i < 250; ++i) apply_key(edit, 'A');
  EXPECT_TRUE(apply_key(edit, key::tab).beep);  // six blanks would make 256
  EXPECT_EQ(edit.line.size(), 250u);

  LineEdit shorter;
  for (int i = 0; i < 247; ++i) apply_key(shorter, 'A');
  EXPECT_FALSE(apply_key(shorter, key::tab).beep);  // one blank makes 248
  EXPECT_EQ(shorter.line, std::string(247, 'A') + " ");
}

TEST(LineEditor, ChangedFromMarksWhatMustBeShownAgain) {
  LineEdit edit = edit_with({'A', 'B', 'C', 'D'});
  apply_key(edit, key::left);
  apply_key(edit, key::left);
  EditStep step = apply_key(edit, key::backspace);
  EXPECT_EQ(step.changed_from, 1u);
  EXPECT_EQ(step.old_length, 4u);
  step = apply_key(edit, key::left);
  EXPECT_EQ(step.changed_from, std::string::npos);
}

TEST(LineEditor, StreamByteZeroTypes254) {
  EXPECT_EQ(key_from_stream_byte(0), key::typed(254));
  EXPECT_EQ(key_from_stream_byte(127), key::delete_key);
  EXPECT_EQ(key_from_stream_byte('A'), 'A');
}

}  // namespace
}  // namespace korvale
