// The page's own keys for a touch screen: every key the game and the answer
// line use, each typing what the same key of a keyboard types at the
// terminal, through the terminal's own input road. Shown on a coarse
// pointer, and wherever the player asks for it.

// What the Backspace key of a keyboard sends at the terminal.
export const backspaceKey = '\x7f';

// A cursor key as the terminal sends it: in its cursor-key mode with SS3.
const cursorKey = final => terminal =>
  (terminal.modes.applicationCursorKeysMode ? '\x1bO' : '\x1b[') + final;

// [face, name a screen reader says (the face when none), what it types].
// The letters are those the questions and the columns take; the phone's
// own keyboard (the last key raises it) types every other.
const padKeys = [
  ...'1234567890ABCDEFGHNOXY'.split('').map(c => [c, null, c]),
  ['\u2423', 'Space', ' '],
  ['\u23ce', 'Enter', '\r'],
  ['\u232b', 'Backspace', backspaceKey],
  ['Del', 'Delete', '\x1b[3~'],
  ['\u2190', 'Left', cursorKey('D')],
  ['\u2192', 'Right', cursorKey('C')],
  ['\u2191', 'Up', cursorKey('A')],
  ['Home', null, cursorKey('H')],
  ['End', null, cursorKey('F')],
  ['\u21e4w', 'Ctrl-Left', '\x1b[1;5D'],
  ['w\u21e5', 'Ctrl-Right', '\x1b[1;5C'],
  ['\u2715\u21e5', 'Ctrl-End', '\x1b[1;5F'],
  ['Esc', null, '\x1b'],
  ['Ins', 'Insert', '\x1b[2~'],
  ['Tab', null, '\t'],
  ['^C', 'Ctrl-C', '\x03'],
];

// Fills `pad` with the keys, `raiseKeyboard` the last key's action, and
// shows it while `toggle` is checked: at first on a coarse pointer. The
// body has the class `pad` while it is shown. Returns whether it is.
export function setUpKeypad(pad, toggle, terminal, raiseKeyboard) {
  fillKeypad(pad, terminal, raiseKeyboard);
  const show = () => {
    pad.hidden = !toggle.checked;
    document.body.classList.toggle('pad', toggle.checked);
  };
  toggle.checked = matchMedia('(pointer: coarse)').matches;
  toggle.addEventListener('change', show);
  show();
  return () => toggle.checked;
}

// A key takes no focus from the terminal: it types on a click (a tap, or
// Enter or Space on the key itself), and shows its press while it is held.
function fillKeypad(pad, terminal, raiseKeyboard) {
  const key = (face, name, act) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = face;
    if (name !== null) button.setAttribute('aria-label', name);
    button.addEventListener('pointerdown', event => {
      event.preventDefault();
      button.classList.add('pressed');
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
      button.addEventListener(type, () => button.classList.remove('pressed'));
    }
    button.addEventListener('click', act);
    pad.append(button);
  };
  for (const [face, name, types] of padKeys) {
    key(face, name, () => terminal.input(typeof types === 'string' ? types : types(terminal), true));
  }
  key('\u2328', 'Keyboard', raiseKeyboard);
}
