// Text that reaches the terminal's text field without a key the terminal
// reads itself: soft keyboards (keydowns with key code 229, their text
// coming in the same task or later), compositions, autocorrect, dictation,
// emoji panels, and all of it in screen-reader mode. The terminal's own
// handling of these is left out; instead, after every change, the field's
// text is compared with what it held: from the first character that differs
// on, the old text is taken back with Backspace and the new one typed, as
// the answer line's keys at its end do. A caret moved inside the field
// therefore changes nothing until text is typed there, and then the line
// ends as the field does. The field types capitals.
import { backspaceKey } from './keypad.js';

export function takeFieldText(terminal) {
  const field = terminal.textarea;
  field.setAttribute('autocapitalize', 'characters');
  let held = field.value;
  // While a key the terminal reads is down: whether the terminal typed
  // anything for it. Such a key may change the field as well (the browser
  // types its character there too), and that change is no new text.
  let pressed = false;
  let typed = false;
  terminal.onData(() => {
    if (pressed) typed = true;
  });

  const deliver = () => {
    const now = field.value;
    let same = 0;
    while (same < held.length && same < now.length && held[same] === now[same]) same += 1;
    const keys = backspaceKey.repeat(held.length - same) + now.slice(same);
    held = now;
    if (keys !== '') terminal.input(keys, true);
  };

  // The field's events, taken before the terminal's own listeners see them.
  const take = (type, act) => terminal.element.addEventListener(type, event => {
    if (event.target !== field) return;
    event.stopPropagation();
    act(event);
  }, true);
  take('compositionstart', () => {});
  take('compositionupdate', () => {});
  take('compositionend', deliver);
  // A paste is the terminal's: it has typed the clipboard already.
  take('input', event => {
    if ((pressed && typed) || event.inputType === 'insertFromPaste') held = field.value;
    else deliver();
  });
  terminal.element.addEventListener('keydown', event => {
    if (event.target !== field) return;
    if (event.keyCode === 229) {
      // The key's text, if any, comes as input.
      pressed = false;
      event.stopPropagation();
      return;
    }
    // The text before the key goes first; then the terminal reads the key.
    deliver();
    pressed = true;
    typed = false;
  }, true);
  // After the terminal has read the key (it empties the field at Enter):
  // the field's own listeners come after the terminal's.
  field.addEventListener('keydown', () => {
    held = field.value;
  }, true);
  for (const type of ['keyup', 'blur']) {
    field.addEventListener(type, () => {
      pressed = false;
    });
  }
}

// Brings up the phone's keyboard: the field focused again, from the tap
// that asks for it, and the page left where it is.
export function raiseFieldKeyboard(terminal) {
  terminal.textarea.blur();
  terminal.textarea.focus({ preventScroll: true });
}
