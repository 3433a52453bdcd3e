#include "services/editor/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/terminal/keys.h"
#include "support/key_literals.h"

namespace korvale {
namespace {

struct EditCase {
  const char* name;
  std::vector<Key> keys;
  const char* line;
  std::size_t pos;
  bool insert = false;
};

LineEdit edit_with(const std::vector<Key>& keys) {
  LineEdit edit;
  for (const Key k : keys) apply_key(edit, k);
  return edit;
}

// The keys' effects on the line, the edit position and the mode.
TEST(LineEditor, KeyTable) {
  using enum Key;
  using key::typed;
  const EditCase cases[] = {
      {"typing appends", {'A'_key, 'B'_key, 'C'_key}, "ABC", 3},
      {"overwrite replaces", {'A'_key, 'B'_key, 'C'_key, home, 'X'_key}, "XBC", 1},
      {"insert inserts before",
       {'A'_key, 'B'_key, 'C'_key, left, insert, 'X'_key},
       "ABXC",
       3,
       true},
      {"left ends insert mode", {'A'_key, 'B'_key, insert, left, 'X'_key}, "AX", 2},
      {"home ends insert mode", {'A'_key, 'B'_key, insert, home, 'X'_key}, "XB", 1},
      {"backspace deletes before", {'A'_key, 'B'_key, 'C'_key, left, backspace}, "AC", 1},
      {"backspace at 0 deletes at the position",
       {'A'_key, 'B'_key, 'C'_key, home, backspace},
       "BC",
       0},
      {"backspace keeps insert mode",
       {'A'_key, 'B'_key, insert, backspace, 'X'_key},
       "AX",
       2,
       true},
      {"delete at the position", {'A'_key, 'B'_key, 'C'_key, home, delete_key}, "BC", 0},
      {"delete at the end does nothing", {'A'_key, 'B'_key, delete_key}, "AB", 2},
      {"left at 0 does nothing", {left, 'A'_key}, "A", 1},
      {"right moves", {'A'_key, 'B'_key, home, right, 'X'_key}, "AX", 2},
      {"right at the end types a blank", {'A'_key, 'B'_key, right}, "AB ", 3},
      {"end", {'A'_key, 'B'_key, home, end, 'C'_key}, "ABC", 3},
      {"ctrl-end erases to the end",
       {'A'_key, 'B'_key, 'C'_key, 'D'_key, left, left, erase_to_end},
       "AB",
       2},
      {"escape erases the line", {'A'_key, 'B'_key, escape}, "", 0},
      {"ctrl-u erases the line", {'A'_key, 'B'_key, erase_line}, "", 0},
      {"tab to a multiple of 8", {'A'_key, 'B'_key, 'C'_key, tab, 'X'_key}, "ABC     X", 9},
      {"tab at a multiple of 8 types 8", {tab}, "        ", 8},
      {"tab overwrites", {'A'_key, 'B'_key, 'C'_key, 'D'_key, home, tab}, "        ", 8},
      {"line feed does nothing but end insert mode", {'A'_key, insert, line_feed}, "A", 1},
      {"beep keys change nothing", {'A'_key, up, down, bell, ctrl_home}, "A", 1},
      {"typed control characters",
       {'\x01'_key, '\x04'_key, '\x0f'_key, '\x10'_key, '\x11'_key, '\x13'_key, '\x16'_key,
        '\x1a'_key},
       "\x01\x04\x0f\x10\x11\x13\x16\x1a",
       8},
      {"ctrl-t and ignored keys do nothing", {'A'_key, ctrl_t, ignored}, "A", 1},
      {"a typed glyph whatever its code", {typed(127), typed(13)}, "\x7f\r", 2},
      {"ctrl-left to the word start",
       {'A'_key, 'B'_key, ' '_key, 'C'_key, 'D'_key, word_left},
       "AB CD",
       3},
      {"ctrl-left over separators", {'A'_key, 'B'_key, ' '_key, ' '_key, word_left}, "AB  ", 0},
      {"ctrl-left from inside a word",
       {'A'_key, 'B'_key, ' '_key, 'C'_key, 'D'_key, left, word_left},
       "AB CD",
       3},
      {"ctrl-right to the next word",
       {'A'_key, 'B'_key, ','_key, ' '_key, 'C'_key, home, word_right},
       "AB, C",
       4},
      {"ctrl-right to the end", {'A'_key, 'B'_key, home, word_right}, "AB", 2},
      {"8-bit codes are word separators",
       {'A'_key, '\xe9'_key, 'B'_key, word_left},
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
  LineEdit edit = edit_with({'3'_key, ' '_key, 'D'_key, Key::home, Key::insert});
  const EditStep enter = apply_key(edit, Key::enter);
  EXPECT_TRUE(enter.complete);
  EXPECT_FALSE(edit.insert);
  EXPECT_EQ(edit.line, "3 D");

  const EditStep stop = apply_key(edit, Key::ctrl_c);
  EXPECT_TRUE(stop.stop);
  EXPECT_EQ(edit.pos, 3u);  // the edit position moves to the end of the line
}

TEST(LineEditor, LimitOf255Characters) {
  LineEdit edit;
  for (int i = 0; i < 255; ++i) ASSERT_FALSE(apply_key(edit, 'A'_key).beep);
  const EditStep refused = apply_key(edit, 'B'_key);
  EXPECT_TRUE(refused.beep);
  EXPECT_EQ(edit.line, std::string(255, 'A'));
  EXPECT_TRUE(apply_key(edit, Key::right).beep);  // its blank is refused too
  // Overwriting inside a full line is still allowed: it does not lengthen it.
  apply_key(edit, Key::home);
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
  EXPECT_EQ(edit.line.size(), 250u);

  LineEdit shorter;
  for (int i = 0; i < 247; ++i) apply_key(shorter, 'A'_key);
  EXPECT_FALSE(apply_key(shorter, Key::tab).beep);  // one blank makes 248
  EXPECT_EQ(shorter.line, std::string(247, 'A') + " ");
}

TEST(LineEditor, ChangedFromMarksWhatMustBeShownAgain) {
  LineEdit edit = edit_with({'A'_key, 'B'_key, 'C'_key, 'D'_key});
  apply_key(edit, Key::left);
  apply_key(edit, Key::left);
  EditStep step = apply_key(edit, Key::backspace);
  EXPECT_EQ(step.changed_from, 1u);
  EXPECT_EQ(step.old_length, 4u);
  step = apply_key(edit, Key::left);
  EXPECT_EQ(step.changed_from, std::string::npos);
}

TEST(LineEditor, StreamByteZeroTypes254) {
  EXPECT_EQ(key_from_stream_byte(0), key::typed(254));
  EXPECT_EQ(key_from_stream_byte(127), Key::delete_key);
  EXPECT_EQ(key_from_stream_byte('A'), 'A'_key);
}

}  // namespace
}  // namespace korvale
