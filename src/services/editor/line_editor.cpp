#include "services/editor/line_editor.h"

#include <algorithm>

namespace korvale {

namespace {

constexpr std::size_t tab_width = 8;

// Words are runs of ASCII letters and digits; every other code separates.
bool word_char_at(const std::string& line, std::size_t i) {
  const auto c = static_cast<unsigned char>(line[i]);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Where Ctrl-Left goes from `pos`: back over the separators before it, then
// to the start of the word they follow.
std::size_t word_start_before(const std::string& line, std::size_t pos) {
  while (pos > 0 && !word_char_at(line, pos - 1)) --pos;
  while (pos > 0 && word_char_at(line, pos - 1)) --pos;
  return pos;
}

// Where Ctrl-Right goes from `pos`: past the rest of the word it is in, then
// past the separators to the start of the next word (or the line's end).
std::size_t word_start_after(const std::string& line, std::size_t pos) {
  while (pos < line.size() && word_char_at(line, pos)) ++pos;
  while (pos < line.size() && !word_char_at(line, pos)) ++pos;
  return pos;
}

// Types `count` copies of `code` at the edit position as character keys do:
// replacing in overwrite mode, inserting in insert mode. All of them are
// refused together, with a beep, when the line would pass the limit.
void type_chars(LineEdit& edit, EditStep& step, unsigned char code, std::size_t count) {
  const std::size_t new_length =
      edit.insert ? edit.line.size() + count : std::max(edit.line.size(), edit.pos + count);
  if (new_length > max_line_length) {
    step.beep = true;
    return;
  }
  step.changed_from = edit.pos;
  if (edit.insert) {
    edit.line.insert(edit.pos, count, static_cast<char>(code));
  } else {
    edit.line.resize(new_length);
    std::fill_n(edit.line.begin() + static_cast<std::ptrdiff_t>(edit.pos), count,
                static_cast<char>(code));
  }
  edit.pos += count;
}

void erase(LineEdit& edit, EditStep& step, std::size_t at, std::size_t count) {
  if (count == 0 || at >= edit.line.size()) return;
  edit.line.erase(at, count);
  step.changed_from = at;
}

// The moves change only the edit position, except that Right at the end of
// the line types a blank. False for a key that is no move.
bool move(LineEdit& edit, EditStep& step, Key k) {
  switch (k) {
    case Key::left:
      if (edit.pos > 0) --edit.pos;
      break;
    case Key::right:
      if (edit.pos < edit.line.size()) {
        ++edit.pos;
      } else {
        type_chars(edit, step, ' ', 1);
      }
      break;
    case Key::home:
      edit.pos = 0;
      break;
    case Key::end:
      edit.pos = edit.line.size();
      break;
    case Key::ctrl_left:
      edit.pos = word_start_before(edit.line, edit.pos);
      break;
    case Key::ctrl_right:
      edit.pos = word_start_after(edit.line, edit.pos);
      break;
    default:
      return false;
  }
  return true;
}

// The deleting keys: Backspace the character before the edit position (at
// the start of the line the one at it), Delete the one at it, Ctrl-End the
// rest of the line, Esc and Ctrl-U the whole line. False for a key that
// deletes nothing.
bool delete_chars(LineEdit& edit, EditStep& step, Key k) {
  switch (k) {
    case Key::backspace:
      if (edit.pos > 0) --edit.pos;
      erase(edit, step, edit.pos, 1);
      break;
    case Key::delete_key:
      erase(edit, step, edit.pos, 1);
      break;
    case Key::ctrl_end:
      erase(edit, step, edit.pos, edit.line.size() - edit.pos);
      break;
    case Key::escape:
    case Key::ctrl_u:
      erase(edit, step, 0, edit.line.size());
      edit.pos = 0;
      break;
    default:
      return false;
  }
  return true;
}

// Enter, the moves, the erasing keys, Ctrl-Enter and Ctrl-C put the editor
// back into overwrite mode before they act.
bool resets_mode(Key k) {
  switch (k) {
    case Key::enter:
    case Key::left:
    case Key::right:
    case Key::home:
    case Key::end:
    case Key::ctrl_left:
    case Key::ctrl_right:
    case Key::ctrl_end:
    case Key::escape:
    case Key::ctrl_u:
    case Key::ctrl_enter:
    case Key::ctrl_c:
      return true;
    default:
      return false;
  }
}

}  // namespace

EditStep apply_key(LineEdit& edit, Key k) {
  EditStep step;
  step.old_length = edit.line.size();
  if (resets_mode(k)) edit.insert = false;
  if (move(edit, step, k) || delete_chars(edit, step, k)) return step;
  switch (k) {
    case Key::enter:
      step.complete = true;
      break;
    case Key::ctrl_c:
      edit.pos = edit.line.size();
      step.break_program = true;
      break;
    case Key::insert:
      edit.insert = !edit.insert;
      break;
    case Key::tab:
      type_chars(edit, step, ' ', tab_width - edit.pos % tab_width);
      break;
    // The keys of the beep row: a beep, nothing else.
    case Key::up:
    case Key::down:
    case Key::page_up:
    case Key::page_down:
    case Key::ctrl_home:
    case Key::ctrl_page_up:
    case Key::ctrl_page_down:
    case Key::shift_tab:
    case Key::ctrl_2:
    case Key::ctrl_g:
    case Key::modified_function_key:
    case Key::alt_letter_or_digit:
      step.beep = true;
      break;
    // Keys that do nothing: Ctrl-Enter, F1 to F12 alone, Ctrl-T, and every
    // key not named.
    case Key::ctrl_enter:
    case Key::function_key:
    case Key::ctrl_t:
    case Key::other:
    case Key::none:
      break;
    default:
      // Every other byte, and every typed key, types its character.
      if (key::is_byte(k) || key::is_typed(k)) type_chars(edit, step, key::code_of(k), 1);
      break;
  }
  return step;
}

Key key_from_stream_byte(unsigned char byte) {
  return byte == 0 ? key::typed(254) : key::of_byte(byte);
}

}  // namespace korvale
