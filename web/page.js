// The page: an 80x25 terminal that fills the window, the program on it, and
// play-again once a run has ended.
import { KorvaleHost, startRun, utf8Bytes } from './korvale-host.js';
import { makeBell } from './bell.js';
import { askBeforeLeaving, reachControls } from './controls.js';
import { makeReader } from './reader.js';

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

// The font is the largest whose 80x25 grid fits the window; a resize
// changes the font, never the grid. The grid is measured once the terminal
// has drawn itself in a new size.
const frame = () => new Promise(resolve => requestAnimationFrame(resolve));
let fitting = false;
async function fitFont() {
  if (fitting) return;
  fitting = true;
  await frame();
  const room = screen.getBoundingClientRect();
  const grid = () => terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
  let shown = grid();
  let size = Math.max(4, Math.floor(terminal.options.fontSize *
                                    Math.min(room.width / shown.width, room.height / shown.height)));
  for (;;) {
    terminal.options.fontSize = size;
    await frame();
    shown = grid();
    if (size <= 4 || (shown.width <= room.width && shown.height <= room.height)) break;
    size -= 1;
  }
  fitting = false;
  // A resize while the font was being fitted: fit again.
  const now = screen.getBoundingClientRect();
  if (now.width !== room.width || now.height !== room.height) fitFont();
}
fitFont();
// The room changes with the window and with the help line below (the
// play-again button comes and goes).
new ResizeObserver(fitFont).observe(screen);

const ring = makeBell(document.body);
terminal.onBell(() => {
  korvale.bells += 1;
  ring();
});

const announcer = makeReader(terminal, reader);
reader.addEventListener('change', () => terminal.focus());
reachControls(terminal);
document.addEventListener('click', event => {
  if (event.target !== reader) terminal.focus();
});

let host = null;
askBeforeLeaving(() => host !== null);
const compiled = fetch('korvale.wasm')
  .then(response => response.arrayBuffer())
  .then(bytes => WebAssembly.compile(bytes));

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
    ended: status => {
      korvale.status = status;
      host = null;
      again.hidden = false;
      announcer.ended(again.textContent);
    },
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
