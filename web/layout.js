// The screen's size on the page: the font is the largest whose 80x25 grid
// fits the room the page gives the screen, after every change of the room,
// larger or smaller; a resize changes the font, never the grid. Where the
// room is too small for `leastFont()` (a phone's), the font stays at that
// and the room scrolls, keeping the cursor in view.

const nextFrame = () => new Promise(resolve => requestAnimationFrame(resolve));

export function fitFontToRoom(terminal, room, leastFont) {
  const grid = () => terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
  // The grid is measured once the terminal has drawn itself in a size.
  const fits = async (size, width, height) => {
    terminal.options.fontSize = size;
    await nextFrame();
    const shown = grid();
    return shown.width <= width && shown.height <= height;
  };
  let fitting = false;
  async function fit() {
    if (fitting) return;
    fitting = true;
    await nextFrame();
    const width = room.clientWidth;
    const height = room.clientHeight;
    const least = leastFont();
    const shown = grid();
    // The font scaled with the room first, then one size at a time to the
    // largest that fits.
    let size = Math.max(least, Math.floor(terminal.options.fontSize *
                                          Math.min(width / shown.width, height / shown.height)));
    while (size > least && !(await fits(size, width, height))) size -= 1;
    while (await fits(size + 1, width, height)) size += 1;
    if (terminal.options.fontSize !== size) {
      terminal.options.fontSize = size;
      await nextFrame();
    }
    fitting = false;
    // The room changed while the font was being fitted: fit again.
    if (room.clientWidth !== width || room.clientHeight !== height || leastFont() !== least) fit();
    else showCursorIn(terminal, room);
  }
  new ResizeObserver(fit).observe(room);
  terminal.onCursorMove(() => showCursorIn(terminal, room));
  return fit;
}

// Scrolls the room, if it is smaller than the grid, as little as brings the
// cursor's cell in view, and back to the left or the top edge whenever that
// shows it.
function showCursorIn(terminal, room) {
  const shown = terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
  const width = shown.width / terminal.cols;
  const height = shown.height / terminal.rows;
  const buffer = terminal.buffer.active;
  const left = buffer.cursorX * width;
  const top = buffer.cursorY * height;
  if (left + width <= room.clientWidth) room.scrollLeft = 0;
  else if (left + width > room.scrollLeft + room.clientWidth) room.scrollLeft = left + width - room.clientWidth;
  else if (left < room.scrollLeft) room.scrollLeft = left;
  if (top + height <= room.clientHeight) room.scrollTop = 0;
  else if (top < room.scrollTop) room.scrollTop = top;
  else if (top + height > room.scrollTop + room.clientHeight) room.scrollTop = top + height - room.clientHeight;
}
