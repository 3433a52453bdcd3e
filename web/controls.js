// The page around the game, from the keyboard alone, and leaving it.
//
// F2, a key the answer editor takes no notice of and the browsers leave to
// the page, goes from the game to the page's first control and, pressed on
// a control, back to the game. Among the controls Tab and Shift+Tab move as
// anywhere on a page; in the game they stay the answer's own keys (Tab
// types blanks, Shift+Tab beeps).
const controlsKey = 'F2';
const controlsFocusable = 'button, input, select, textarea, a[href], [tabindex]';

export function reachControls(terminal) {
  const inGame = () => document.activeElement === null || document.activeElement === document.body ||
    terminal.element.contains(document.activeElement);
  const firstControl = () => [...document.querySelectorAll(controlsFocusable)].find(element =>
    !terminal.element.contains(element) && !element.disabled && element.tabIndex >= 0 &&
    element.getClientRects().length > 0);
  // Before the terminal sees the key: it never reaches the program.
  window.addEventListener('keydown', event => {
    const modified = event.shiftKey || event.ctrlKey || event.altKey || event.metaKey;
    if (event.key !== controlsKey || modified) return;
    event.preventDefault();
    event.stopPropagation();
    if (inGame()) firstControl()?.focus();
    else terminal.focus();
  }, true);
}

// The browser asks before the page is left while a run is in progress.
export function askBeforeLeaving(running) {
  window.addEventListener('beforeunload', event => {
    if (!running()) return;
    event.preventDefault();
    event.returnValue = '';
  });
}
