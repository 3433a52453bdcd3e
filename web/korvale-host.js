// The host side of the program's web terminal, shared by the page and the
// tests under node: the queue of keys typed and not yet taken, the program's
// wait for them, and the start of a fresh run. The program calls the
// methods of KorvaleHost from its terminal (terminal_web.cpp lists them).

// Every byte handed to input() reaches the program in order, exactly as
// given.
export class KorvaleHost {
  // sink: { write(Uint8Array), errorLine(string), ended(status), and
  // optionally waiting() }. With terminal false the program sees two
  // streams that are not terminals, whose input ends at endInput().
  constructor(sink, terminal = true) {
    this.sink = sink;
    this.terminal = terminal;
    // The keys not yet taken: buffer[start..end). Each byte is copied once
    // in and once out; the buffer grows to twice what it must hold when it
    // runs out of room, so that keys are taken in time linear in their
    // number, however they come and go.
    this.buffer = new Uint8Array(4096);
    this.start = 0;
    this.end = 0;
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
    const n = bytes.length;
    if (n === 0) return;
    if (this.end + n > this.buffer.length) {
      const held = this.buffer.subarray(this.start, this.end);
      const size = Math.max(this.buffer.length, 2 * (held.length + n));
      const into = size > this.buffer.length ? new Uint8Array(size) : this.buffer;
      into.set(held);
      this.buffer = into;
      this.start = 0;
      this.end = held.length;
    }
    if (typeof bytes === 'string') {
      for (let i = 0; i < n; ++i) this.buffer[this.end + i] = bytes.charCodeAt(i) & 0xff;
    } else {
      this.buffer.set(bytes, this.end);
    }
    this.end += n;
    if (this.wake !== null) this.wake(true);
  }

  // The calls of the program's terminal.
  write(bytes) {
    this.sink.write(bytes);
  }
  errorLine(text) {
    this.sink.errorLine(text);
  }
  takeInput(room) {
    const taken = this.buffer.slice(this.start, Math.min(this.end, this.start + room));
    this.start += taken.length;
    if (this.start === this.end) this.start = this.end = 0;
    return taken;
  }
  inputEnded() {
    return this.ended_ && this.start === this.end;
  }
  // The program waits here whenever it has taken every key; the sink's
  // waiting(), when it has one, hears of each such wait.
  waitInput(timeoutMs) {
    return new Promise(resolve => {
      if (this.start < this.end || this.ended_) {
        resolve(true);
        return;
      }
      this.sink.waiting?.();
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
    this.start = this.end = 0;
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
