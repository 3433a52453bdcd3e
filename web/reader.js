// Reader mode: each turn told to a screen reader. Whatever the program
// writes between two waits for keys is announced once, in order, when it
// waits: the lines it ended, then the line the cursor stands on, the
// question. What the player types is not announced again (the reader says
// the keys); only what the program adds to a line after the keys is. The
// announcement is the page's own text in a live region off the screen, the
// screen itself unchanged; a board row says "empty" for an empty square.
// The mode is the toggle's, kept by the browser for the next visit. No
// browser tells a page that a screen reader runs, so the terminal's input
// names the key to the toggle (F2) for whoever hears it first.
const readerStorageKey = 'korvale-reader';
const readerBoardRow = /^ [1-8]  [.XO]( [.XO]){7}/;

function readerSpokenLine(line) {
  return readerBoardRow.test(line) ? line.replace(/\./g, 'empty') : line;
}

function readerStoredMode() {
  try {
    return localStorage.getItem(readerStorageKey) === 'on';
  } catch {
    return false;
  }
}

function readerStoreMode(on) {
  try {
    localStorage.setItem(readerStorageKey, on ? 'on' : 'off');
  } catch {
    // A page that may keep nothing forgets the mode.
  }
}

// toggle: the checkbox of the mode. The page calls waiting() at each wait
// for keys and ended(note) at the end of a run, the note said after it.
export function makeReader(terminal, toggle) {
  const log = document.createElement('div');
  log.className = 'reader-log';
  log.setAttribute('role', 'log');
  log.setAttribute('aria-label', 'KORVALE');
  document.body.append(log);
  terminal.textarea?.setAttribute('aria-label',
    'KORVALE: type your answers here. F2 goes to the page\'s controls, screen reader mode among them.');

  // The program ends every row itself (a long line goes on with a line end
  // of its own), so a row is a line.
  const buffer = () => terminal.buffer.active;
  const lineAt = y => buffer().getLine(buffer().baseY + y)?.translateToString(true) ?? '';
  const screenLines = () => Array.from({ length: terminal.rows }, (_, y) => lineAt(y));
  const announce = lines => {
    if (!toggle.checked) return;
    log.replaceChildren(...lines.filter(line => line.trim() !== '').map(line => {
      const paragraph = document.createElement('p');
      paragraph.textContent = readerSpokenLine(line);
      return paragraph;
    }));
  };

  // The lines ended since the last wait. The first is the line the cursor
  // stood on at the wait (atWait, until then): only what was added to it is
  // new. A wait has something to tell once the program has hidden the
  // cursor since the last (it does so whenever an answer is taken) or ended
  // a line with text of its own; not when an answer being typed only goes
  // on to the next row. A run starts with something to tell.
  let ended = [];
  let atWait = null;
  let news = true;
  terminal.onLineFeed(() => {
    let text = lineAt(buffer().cursorY - 1);
    if (atWait !== null && text.startsWith(atWait)) text = text.slice(atWait.length);
    atWait = null;
    if (text.trim() !== '') news = true;
    ended.push(text);
  });
  terminal.parser.registerCsiHandler({ prefix: '?', final: 'l' }, params => {
    if (params.includes(25)) news = true;
    return false;
  });

  toggle.checked = readerStoredMode();
  toggle.addEventListener('change', () => {
    readerStoreMode(toggle.checked);
    if (toggle.checked) announce(screenLines());
    else log.replaceChildren();
  });

  // Both run once the terminal has drawn everything written before them.
  return {
    waiting() {
      terminal.write('', () => {
        const line = lineAt(buffer().cursorY);
        if (news) announce([...ended, line]);
        ended = [];
        atWait = line;
        news = false;
      });
    },
    ended(note) {
      terminal.write('', () => {
        announce([...ended, note]);
        ended = [];
        atWait = null;
        news = true;
      });
    },
  };
}
