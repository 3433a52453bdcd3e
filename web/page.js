// The page: an 80x25 terminal that fills the window, the program on it, and
// play-again once a run has ended.
import { KorvaleHost, startRun, utf8Bytes } from './korvale-host.js';
import { makeBell } from './bell.js';
import { askBeforeLeaving, reachControls } from './controls.js';
import { makeReader } from './reader.js';
import { setUpKeypad } from './keypad.js';
import { fitFontToRoom } from './layout.js';
import { raiseFieldKeyboard, takeFieldText } from './soft-input.js';
import { loadPage } from './loader.js';
import { keepOffline } from './offline.js';

const compiled = loadPage();
keepOffline();

const rows = 25;
const cols = 80;
const terminal = new Terminal({
  rows,
  cols,
  // The program's one colour pair: light grey on black.
  theme: { foreground: '#aaaaaa', background: '#000000', cursor: '#aaaaaa', cursorAccent: '#000000' },
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
  fontSize: 16,
  // The screen is the program's model: nothing scrolls out of it.
  scrollback: 0,
  // A line feed starts a new line, as the terminal's line discipline makes it.
  convertEol: true,
  // The program sets the cursor's shape (underline or block) as it goes; an
  // unfocused page keeps the shape.
  cursorStyle: 'underline',
  cursorInactiveStyle: 'underline',
});
const korvale = { terminal, status: null, bells: 0, runs: 0 };
window.korvale = korvale;
const screen = document.getElementById('screen');
const again = document.getElementById('again');
const reader = document.getElementById('reader');
terminal.open(screen);
takeFieldText(terminal);

// The key pad: on a touch screen, or when asked for. A tap on the screen
// there raises the phone's keyboard.
const keypad = document.getElementById('keypad');
const padShown = setUpKeypad(keypad, document.getElementById('pad-on'), terminal,
                             () => raiseFieldKeyboard(terminal));

// The font follows the room, which changes with the window, the key pad and
// the help line (the play-again button comes and goes); on the key pad's
// layout it stays readable and the room scrolls.
fitFontToRoom(terminal, screen, () => (padShown() ? 12 : 4));

const ring = makeBell(document.body);
terminal.onBell(() => {
  korvale.bells += 1;
  ring();
});

const announcer = makeReader(terminal, reader);
reader.addEventListener('change', () => terminal.focus());
reachControls(terminal);
document.addEventListener('click', event => {
  if (event.target === reader || keypad.contains(event.target)) return;
  if (padShown() && screen.contains(event.target)) raiseFieldKeyboard(terminal);
  else terminal.focus();
});

let host = null;
askBeforeLeaving(() => host !== null);

// One run at a time, however often play-again is asked for.
async function play() {
  if (host !== null) return;
  again.hidden = true;
  korvale.status = null;
  korvale.runs += 1;
  terminal.reset();
  host = new KorvaleHost({
    write: bytes => terminal.write(bytes),
    errorLine: text => console.error(text),
    waiting: () => announcer.waiting(),
    // The run has ended once the terminal has drawn all it wrote: only then
    // can play-again clear the screen.
    ended: status => terminal.write(new Uint8Array(0), () => {
      korvale.status = status;
      host = null;
      again.hidden = false;
      announcer.ended(again.textContent);
    }),
  });
  await startRun(createKorvale, await compiled, host);
}

// Every key the terminal hands over goes to the program as it is; once the
// run has ended, Enter plays again.
terminal.onData(data => {
  if (host !== null) {
    host.input(utf8Bytes(data));
  } else if (data === '\r') {
    play();
  }
});
terminal.onBinary(data => {
  if (host !== null) host.input(data);
});
again.addEventListener('click', () => {
  play();
  terminal.focus();
});

terminal.focus();
play();
