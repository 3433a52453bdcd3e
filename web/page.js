// The page: an 80x25 terminal that fills the window, the program on it, and
// play-again once a run has ended.
import { KorvaleHost, startRun, utf8Bytes } from './korvale-host.js';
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

// The bell: a short tone once the browser lets the page play sound (from the
// first key on), until then a flash of the screen's edge.
let audio = null;
document.addEventListener('keydown', () => {
  if (audio === null && window.AudioContext) audio = new AudioContext();
  if (audio !== null && audio.state === 'suspended') audio.resume();
}, true);
function bell() {
  korvale.bells += 1;
  if (audio !== null && audio.state === 'running') {
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.frequency.value = 800;
    level.gain.value = 0.1;
    tone.connect(level).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.12);
  } else {
    document.body.classList.add('flash');
    setTimeout(() => document.body.classList.remove('flash'), 150);
  }
}
terminal.onBell(bell);

reader.addEventListener('change', () => {
  terminal.options.screenReaderMode = reader.checked;
  terminal.focus();
});
document.addEventListener('click', event => {
  if (event.target !== reader) terminal.focus();
});

let host = null;

async function play() {
  again.hidden = true;
  korvale.status = null;
  korvale.runs += 1;
  terminal.reset();
  host = new KorvaleHost({
    write: bytes => terminal.write(bytes),
    errorLine: text => console.error(text),
    ended: status => {
      korvale.status = status;
      host = null;
      again.hidden = false;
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
