// The host side of the program's web terminal, shared by the page and the
// tests under node: the queue of keys typed and not yet taken, the program's
// wait for them, and the start of a fresh run. The program calls the
// methods of KorvaleHost from its terminal (terminal_web.cpp lists them).

// Every byte handed to input() reaches the program in order, exactly as
// given.
export class KorvaleHost {
  // sink: { write(Uint8Array), errorLine(string), ended(status) }. With
  // terminal false the program sees two streams that are not terminals,
  // whose input ends at endInput().
  constructor(sink, terminal = true) {
    this.sink = sink;
    this.terminal = terminal;
    this.keys = [];
    this.wake = null;
    this.ended_ = false;
  }

  // No more input will come.
  endInput() {
    this.ended_ = true;
    if (this.wake !== null) this.wake(true);
  }

  // Keys typed: a string of byte values (each character 0..255) or bytes.
  input(bytes) {
    for (let i = 0; i < bytes.length; ++i) {
      this.keys.push(typeof bytes === 'string' ? bytes.charCodeAt(i) & 0xff : bytes[i]);
    }
    if (this.wake !== null && this.keys.length > 0) this.wake(true);
  }

  // The calls of the program's terminal.
  write(bytes) {
    this.sink.write(bytes);
  }
  errorLine(text) {
    this.sink.errorLine(text);
  }
  takeInput(room) {
    return Uint8Array.from(this.keys.splice(0, room));
  }
  inputEnded() {
    return this.ended_ && this.keys.length === 0;
  }
  waitInput(timeoutMs) {
    return new Promise(resolve => {
      if (this.keys.length > 0 || this.ended_) {
        resolve(true);
        return;
      }
      let timer = null;
      this.wake = answer => {
        this.wake = null;
        if (timer !== null) clearTimeout(timer);
        resolve(answer);
      };
      if (timeoutMs >= 0) {
        timer = setTimeout(() => this.wake(false), timeoutMs);
        // Under node a program left waiting for keys keeps the process alive
        // no more than one without a time limit does.
        timer.unref?.();
      }
    });
  }
  discardInput() {
    this.keys.length = 0;
  }
  ended(status) {
    this.sink.ended(status);
  }
}

// Bytes for the program from a string as a terminal emulator hands it over:
// characters as UTF-8, the way a terminal sends them.
export function utf8Bytes(text) {
  return new TextEncoder().encode(text);
}

// Starts a fresh run of the program: `factory` is the module's
// createKorvale, `compiled` its WebAssembly.Module (compiled once, an
// instance for every run). Resolves once the program runs.
export function startRun(factory, compiled, host) {
  return factory({
    korvaleHost: host,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then(instance => receive(instance, compiled));
      return {};
    },
    print: text => host.errorLine(text),
    printErr: text => host.errorLine(text),
  });
}
