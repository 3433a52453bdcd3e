// The page's start: the checks that it can run where it was opened, the
// program's module fetched (or taken from the page itself) and compiled, and
// the line over the screen that says it is loading or why the page stops.
// Every fault while the page loads ends on that line, never on a blank page.

const statusLine = () => document.getElementById('status');

// Shows `text` on the line in place of the screen: the page goes no further.
function stopPage(text) {
  const line = statusLine();
  line.textContent = text;
  line.hidden = false;
  document.body.classList.add('stopped');
}

// A fault the page explains: its message is the text shown.
class PageFault extends Error {}

// The file name of the element with `id` (its src or href), else `fallback`.
function fileName(id, fallback) {
  const element = document.getElementById(id);
  const url = element?.getAttribute('src') ?? element?.getAttribute('href');
  return url ? url.split('/').pop() : fallback;
}

const scriptAdvice = 'a host must serve .js files as text/javascript, and a ' +
  'Content-Security-Policy of its own must allow the page\'s scripts (the README says which)';

// The program's module, compiled: from the page itself where it is inside it
// (the page in one file), else fetched from beside the page.
async function compileModule() {
  const inside = document.getElementById('korvale-wasm');
  let bytes;
  if (inside.tagName === 'SCRIPT') {
    bytes = Uint8Array.from(atob(inside.textContent.trim()), c => c.charCodeAt(0));
  } else {
    const name = fileName('korvale-wasm', 'korvale.wasm');
    let response;
    try {
      response = await fetch(inside.href);
    } catch (error) {
      throw new PageFault(`The program ${name} could not be fetched (${error.message}).`);
    }
    if (!response.ok) {
      const answer = `${response.status} ${response.statusText}`.trim();
      throw new PageFault(`The program ${name} could not be fetched: the host answered ${answer}.`);
    }
    bytes = await response.arrayBuffer();
  }
  try {
    return await WebAssembly.compile(bytes);
  } catch (error) {
    throw new PageFault(`The program did not compile: ${error.message}`);
  }
}

// What keeps the page from running where it was opened, or null.
function startFault() {
  const inside = document.getElementById('korvale-wasm')?.tagName === 'SCRIPT';
  if (location.protocol === 'file:' && !inside) {
    return 'This page cannot load its program from a file on disk. Open korvale.html, the ' +
      'page in one file that `make web` writes beside its folder, or serve the folder: ' +
      '`make web-run`.';
  }
  if (typeof Terminal !== 'function') {
    return `The terminal's script ${fileName('xterm-js', 'xterm.js')} did not run: ${scriptAdvice}.`;
  }
  if (typeof createKorvale !== 'function') {
    return `The program's script ${fileName('korvale-js', 'korvale.js')} did not run: ` +
      `${scriptAdvice}.`;
  }
  if (typeof WebAssembly !== 'object') return 'KORVALE needs WebAssembly, which this browser lacks.';
  return null;
}

// Once everything has loaded: did the styles apply? The page's own (inline,
// so a host's Content-Security-Policy may block them) and the terminal's
// stylesheet (which a host may serve with a type that is not text/css).
function styleFault() {
  const marker = getComputedStyle(document.documentElement).getPropertyValue('--korvale-styles');
  if (marker.trim() !== 'applied') {
    return 'The page\'s own styles were blocked: a Content-Security-Policy of the host must ' +
      'allow style-src \'unsafe-inline\' (the README says which policy the page needs).';
  }
  const helpers = document.querySelector('.xterm-helpers');
  if (helpers !== null && getComputedStyle(helpers).position !== 'absolute') {
    return `The terminal's stylesheet ${fileName('xterm-css', 'xterm.css')} did not apply: a ` +
      'host must serve .css files as text/css.';
  }
  return null;
}

// Starts the page: throws (and shows why) when it cannot run here; else
// resolves to the compiled module, with the line hidden, or shows why it
// did not come. Any error the page leaves uncaught while it loads ends on
// the line as well.
export function loadPage() {
  let loading = true;
  const uncaught = error => {
    if (loading) stopPage(error instanceof PageFault ? error.message
      : `The page stopped while loading: ${error?.message ?? error}`);
  };
  window.addEventListener('error', event => uncaught(event.error ?? event.message));
  window.addEventListener('unhandledrejection', event => uncaught(event.reason));
  window.addEventListener('load', () => {
    const fault = styleFault();
    if (fault !== null) stopPage(fault);
  });
  const fault = startFault();
  if (fault !== null) throw new PageFault(fault);
  return compileModule().then(module => {
    // A page stopped meanwhile (its styles) stays so.
    if (document.body.classList.contains('stopped')) throw new PageFault(statusLine().textContent);
    loading = false;
    statusLine().hidden = true;
    return module;
  });
}
