// The web page's terminal underneath the console.
//
// The host is the script that loaded the program: a page with a terminal
// emulator, or a test under node. It gives the module an object `korvaleHost`
// with these calls, which are all the program asks of it:
//   terminal             true: both streams are a terminal (a page always);
//                        false: both are not (a test's file of answers)
//   write(bytes)         the output, a Uint8Array, at each flush
//   errorLine(text)      one line for the error log
//   takeInput(max)       the keys typed and not yet taken, at most max bytes,
//                        as a Uint8Array (empty when there are none)
//   waitInput(ms)        a promise that resolves to true once there are keys
//                        to take, to false after ms milliseconds (ms < 0: no
//                        limit)
//   discardInput()       drops the keys not yet taken
//   inputEnded()         true once the input has ended and all of it is taken
//   ended(status)        the run has ended with this exit status
// The program waits for a key inside a call to the host that the host
// answers later: the module is built with ASYNCIFY, which unwinds the
// WebAssembly stack at the wait and rewinds it once the promise resolves, so
// that the program stays one synchronous loop while the page goes on.
// The control sequences written are the screen mirror's (xterm's, which the
// page's emulator takes); this file adds none.
#include "platform/web/terminal_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

namespace korvale {

namespace {

// The host's calls, in the host's own language.
// clang-format off
EM_JS(void, host_write, (const char* bytes, std::size_t length), {
  Module.korvaleHost.write(HEAPU8.slice(bytes, bytes + length));
});

EM_JS(void, host_error_line, (const char* text, std::size_t length), {
  Module.korvaleHost.errorLine(UTF8ToString(text, length));
});

// The keys the host holds, copied into `into`; their number.
EM_JS(std::size_t, host_take_input, (unsigned char* into, std::size_t room), {
  const keys = Module.korvaleHost.takeInput(room);
  HEAPU8.set(keys, into);
  return keys.length;
});

// Whether keys came within timeout_ms (no limit when negative).
EM_ASYNC_JS(int, host_wait_input, (int timeout_ms), {
  return (await Module.korvaleHost.waitInput(timeout_ms)) ? 1 : 0;
});

EM_ASYNC_JS(void, host_sleep, (int milliseconds), {
  await new Promise(resolve => setTimeout(resolve, milliseconds));
});

EM_JS(int, host_is_terminal, (), { return Module.korvaleHost.terminal ? 1 : 0; });

EM_JS(int, host_input_ended, (), { return Module.korvaleHost.inputEnded() ? 1 : 0; });

EM_JS(void, host_discard_input, (), { Module.korvaleHost.discardInput(); });

EM_JS(void, host_ended, (int status), { Module.korvaleHost.ended(status); });
// clang-format on

}  // namespace

WebTerminal::WebTerminal() : terminal_(host_is_terminal() != 0) {
  // The whole output buffer is the room append fills.
  put_at_ = output_.data();
  put_end_ = output_.data() + output_.size();
}

void WebTerminal::take_over() {}

void WebTerminal::give_back() {
  flush();
  discard_input();
}

void WebTerminal::write(std::string_view bytes) {
  // What append found no room for: the buffer goes out first, then the bytes
  // wait in it, or go straight to the host when they would fill it.
  flush();
  if (bytes.size() < output_.size()) {
    std::memcpy(put_at_, bytes.data(), bytes.size());
    put_at_ += bytes.size();
  } else {
    host_write(bytes.data(), bytes.size());
  }
}

void WebTerminal::flush() {
  const auto length = static_cast<std::size_t>(put_at_ - output_.data());
  if (length != 0) host_write(output_.data(), length);
  put_at_ = output_.data();
}

void WebTerminal::write_error_line(std::string_view line) {
  host_error_line(line.data(), line.size());
}

int WebTerminal::wait_byte(int timeout_ms) {
  get_at_ = get_end_ = nullptr;
  const std::int64_t deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : -1;
  for (;;) {
    const std::size_t n = host_take_input(input_.data(), input_.size());
    if (n > 0) {
      get_at_ = input_.data() + 1;
      get_end_ = input_.data() + n;
      return input_[0];
    }
    if (host_input_ended() != 0) return input_end;
    const std::int64_t left = deadline >= 0 ? std::max<std::int64_t>(0, deadline - now_ms()) : -1;
    if (host_wait_input(static_cast<int>(left)) == 0) return input_timeout;
  }
}

void WebTerminal::discard_input() {
  get_at_ = get_end_ = nullptr;
  host_discard_input();
}

void WebTerminal::pause(int milliseconds) {
  flush();
  host_sleep(milliseconds);
}

std::int64_t WebTerminal::now_ms() {
  return static_cast<std::int64_t>(emscripten_get_now());
}

void WebTerminal::report_exit(int status) {
  flush();
  host_ended(status);
}

void WebTerminal::await_repaint_request(int timeout_ms) {
  // No request ever comes: the wait is the time given.
  flush();
  if (timeout_ms >= 0) host_sleep(timeout_ms);
}

}  // namespace korvale
