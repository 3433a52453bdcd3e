#include "services/editor/line_editor.h"

#include <algorithm>

namespace korvale {

namespace {

constexpr std::size_t tab_width = 8;

bool is_word_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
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

// Enter, the moves, the erasing keys, line feed and Ctrl-C put the editor
// back into overwrite mode before they act.
bool resets_mode(Key k) {
  switch (k) {
    case Key::enter:
    case Key::left:
    case Key::right:
    case Key::home:
    case Key::end:
    case Key::word_left:
    case Key::word_right:
    case Key::erase_to_end:
    case Key::escape:
    case Key::erase_line:
    case Key::line_feed:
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
  if (key::is_typed(k)) {
    type_chars(edit, step, key::code_of(k), 1);
    return step;
  }
  const std::size_t length = edit.line.size();
  switch (k) {
    case Key::enter:
      step.complete = true;
      break;
    case Key::ctrl_c:
      edit.pos = length;
      step.stop = true;
      break;
    case Key::backspace:
      if (edit.pos > 0) {
        --edit.pos;
        erase(edit, step, edit.pos, 1);
      } else {
        erase(edit, step, 0, 1);
      }
      break;
    case Key::delete_key:
      erase(edit, step, edit.pos, 1);
      break;
    case Key::left:
      if (edit.pos > 0) --edit.pos;
      break;
    case Key::right:
      if (edit.pos < length) {
        ++edit.pos;
      } else {
        type_chars(edit, step, ' ', 1);
      }
      break;
    case Key::home:
      edit.pos = 0;
      break;
    case Key::end:
      edit.pos = length;
      break;
    case Key::word_left: {
      std::size_t i = edit.pos;
      auto at = [&](std::size_t j) { return static_cast<unsigned char>(edit.line[j]); };
      while (i > 0 && !is_word_char(at(i - 1))) --i;
      while (i > 0 && is_word_char(at(i - 1))) --i;
      edit.pos = i;
      break;
    }
    case Key::word_right: {
      std::size_t i = edit.pos;
      auto at = [&](std::size_t j) { return static_cast<unsigned char>(edit.line[j]); };
      while (i < length && is_word_char(at(i))) ++i;
      while (i < length && !is_word_char(at(i))) ++i;
      edit.pos = i;
      break;
    }
    case Key::erase_to_end:
      erase(edit, step, edit.pos, length - edit.pos);
      break;
    case Key::escape:
    case Key::erase_line:
      erase(edit, step, 0, length);
      edit.pos = 0;
      break;
    case Key::insert:
      edit.insert = !edit.insert;
      break;
    case Key::tab:
      type_chars(edit, step, ' ', tab_width - edit.pos % tab_width);
      break;
    case Key::up:
    case Key::down:
    case Key::bell:
    case Key::ctrl_home:
      step.beep = true;
      break;
    case Key::line_feed:
    case Key::ctrl_t:
    case Key::ignored:
      break;
    default:
      if (key::is_byte(k)) type_chars(edit, step, key::code_of(k), 1);
      break;
  }
  return step;
}

Key key_from_stream_byte(unsigned char byte) {
  return byte == 0 ? key::typed(254) : key::of_byte(byte);
}

}  // namespace korvale
