// Permanent exhaustion of the heap at every point of a whole scripted game:
// from allocation N on, every allocation fails, for every N from 0 to the
// number the game makes. Every run must still end in one of the program's
// own endings (the normal end, or the report of "Out of string space" at the
// place of the exhausted heap), with status 0 and
// the terminal given back: never an abort. And
// with the heap exhausted, the terminal resized during an answer, during the
// key wait and while the size notice shows: the repaint and the notice need
// no memory, so the run ends as it would have, the screen given back.
//
// This binary replaces the global operator new. Each run is a child
// process, so that an exhausted heap cannot touch the test itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/posix/terminal_posix.h"
#include "program.h"
#include "services/dialogue/ask_answer.h"
#include "services/dialogue/console_writer.h"
#include "services/terminal/terminal.h"

namespace {

// Allocations counted since the run started; from fail_from on (when it is
// not negative) every one fails; number fail_only (when it is not negative)
// fails alone.
long allocations = 0;
long fail_from = -1;
long fail_only = -1;

void* allocate(std::size_t size) {
  if (fail_from >= 0 && allocations >= fail_from) return nullptr;
  if (allocations++ == fail_only) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// All kept out of line: inlined into a caller, their malloc() and free()
// beside a new or delete expression read to the compiler as a mismatched
// pair.
[[gnu::noinline]] void* operator new(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace korvale {
namespace {

// What a child run leaves for the test, in memory shared with it.
struct RunRecord {
  long allocations = 0;
  int give_backs = 0;
  std::size_t output_length = 0;
  char output[1 << 18];
};

// Something that happens to a run: once `at` bytes of the answers have been
// read (or, with after_pause, once the key wait's pause is over) the heap is
// exhausted, or the terminal becomes `size` and asks for a repaint.
struct Event {
  std::size_t at = 0;
  bool after_pause = false;
  bool exhaust_heap = false;
  TerminalSize size{};
};
using Events = std::array<Event, 4>;

// A terminal at both streams that needs no memory of its own: the answers
// from a fixed text, the output into the shared record, the events in a
// fixed array. The terminal closes when the answers run out.
class FixedTerminal : public Terminal {
 public:
  FixedTerminal(std::string_view answers, RunRecord& record, const Events& events = {},
                std::size_t event_count = 0, bool terminals = true)
      : answers_(answers),
        record_(record),
        events_(events),
        event_count_(event_count),
        terminals_(terminals) {}
  bool input_is_terminal() const override { return terminals_; }
  bool output_is_terminal() const override { return terminals_; }
  void take_over() override {}
  void give_back() override { ++record_.give_backs; }
  void write(std::string_view bytes) override {
    const std::size_t room = sizeof record_.output - record_.output_length;
    const std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(record_.output + record_.output_length, bytes.data(), n);
    record_.output_length += n;
  }
  void flush() override {}
  void write_error_line(std::string_view line) override { write(line); }
  int wait_byte(int timeout_ms) override {
    // A wait with a timeout ends early for a resize, as at a real terminal.
    if (take_due_events() && timeout_ms >= 0) return input_timeout;
    return at_ < answers_.size() ? static_cast<unsigned char>(answers_[at_++]) : input_end;
  }
  void discard_input() override {}
  void pause(int) override { paused_ = true; }
  std::int64_t now_ms() override { return 0; }
  bool take_repaint_request() override {
    const bool requested = repaint_requested_;
    repaint_requested_ = false;
    return requested;
  }
  // Nothing else can happen while the program waits for a resize: the next
  // event comes now. A wait that nothing could end ends the run instead.
  void await_repaint_request(int) override {
    if (next_event_ == event_count_) _exit(stuck_status);
    take_event();
  }
  TerminalSize size() override { return size_; }

  static constexpr int stuck_status = 99;

 private:
  // Takes the events that are due, up to the first resize, which ends the
  // wait; whether there was one.
  bool take_due_events() {
    while (next_event_ < event_count_) {
      const Event& e = events_[next_event_];
      if (e.after_pause ? !paused_ : e.at > at_) break;
      if (take_event()) return true;
    }
    return false;
  }
  bool take_event() {
    const Event& e = events_[next_event_++];
    if (e.exhaust_heap) {
      fail_from = allocations;
      return false;
    }
    size_ = e.size;
    repaint_requested_ = true;
    return true;
  }

  std::string_view answers_;
  std::size_t at_ = 0;
  RunRecord& record_;
  Events events_;
  std::size_t event_count_ = 0;
  std::size_t next_event_ = 0;
  bool terminals_ = true;
  bool paused_ = false;
  bool repaint_requested_ = false;
  TerminalSize size_{25, 80};
};

enum class Streams { pipes, terminal };

struct Outcome {
  bool exited = false;
  int status = -1;
  int signal = 0;
  long allocations = 0;
  int give_backs = 0;
  std::string output;
};

// One run of the whole program with every allocation from `fail_at` on
// failing (none when negative), in a child process; at a terminal, with
// `events` happening on the way.
Outcome run_failing_from(long fail_at, Streams streams, const std::string& answers,
                         const Events& events = {}, std::size_t event_count = 0) {
  auto* record = static_cast<RunRecord*>(
      mmap(nullptr, sizeof(RunRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (record == MAP_FAILED) std::abort();
  new (record) RunRecord{};
  int in[2] = {-1, -1};
  const int out = memfd_create("korvale-output", 0);
  if (pipe(in) != 0 || out < 0) std::abort();
  // The answers are short: they fit in the pipe before the run reads them.
  if (write(in[1], answers.data(), answers.size()) != static_cast<ssize_t>(answers.size())) {
    std::abort();
  }
  close(in[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    int status = 0;
    if (streams == Streams::pipes) {
      dup2(in[0], STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      PosixTerminal terminal;
      allocations = 0;
      fail_from = fail_at;
      status = run(terminal);
      record->allocations = allocations;
      fail_from = -1;
    } else {
      FixedTerminal terminal(answers, *record, events, event_count);
      allocations = 0;
      fail_from = fail_at;
      status = run(terminal);
      record->allocations = allocations;
      fail_from = -1;
    }
    _exit(status);
  }
  close(in[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  Outcome outcome;
  outcome.exited = WIFEXITED(raw);
  outcome.status = outcome.exited ? WEXITSTATUS(raw) : -1;
  outcome.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  outcome.allocations = record->allocations;
  outcome.give_backs = record->give_backs;
  if (streams == Streams::pipes) {
    const off_t length = lseek(out, 0, SEEK_END);
    outcome.output.resize(static_cast<std::size_t>(length));
    if (pread(out, outcome.output.data(), outcome.output.size(), 0) != length) std::abort();
  } else {
    outcome.output.assign(record->output, record->output_length);
  }
  close(out);
  munmap(record, sizeof(RunRecord));
  return outcome;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The run-time error report of the heap exhausted in the game, word for
// word, on a row of its own.
constexpr std::string_view heap_report =
    "Out of string space in module KORVA    at address 1A2F:0E01";

// Which ending a run's output shows; empty when none.
std::string ending_of(const Outcome& o, Streams streams) {
  if (streams == Streams::pipes) {
    if (ends_with(o.output, "THANKS FOR PLAYING\r\n")) return "normal end";
    if (o.output == "\r\nOut of memory\r\n") return "start-up failure";
    if (ends_with(o.output, "\r\n" + std::string(heap_report) + "\r\n")) return "run-time error";
    return {};
  }
  if (o.output == "\nOut of memory\n") return "start-up failure";
  // At a terminal the screen is given back last: region reset, cursor shown.
  if (o.give_backs < 1 || o.output.rfind("\x1b[r") == std::string::npos ||
      !ends_with(o.output, "\x1b[?25h")) {
    return {};
  }
  const std::size_t finish = o.output.rfind("\x1b[r");
  const std::string_view shown(o.output.data(), finish);
  if (shown.find("THANKS FOR PLAYING") != std::string::npos) return "normal end";
  const std::size_t wait = shown.rfind("Hit any key to return to system");
  if (wait != std::string::npos &&
      shown.rfind("\n" + std::string(heap_report) + "\r\n", wait) != std::string::npos) {
    return "run-time error";
  }
  return {};
}

std::string answers_of(const std::string& name) {
  std::ifstream file(std::string(KORVALE_SOURCE_DIR) + "/tests/transcripts/" + name,
                     std::ios::binary);
  std::stringstream all;
  all << file.rdbuf();
  return all.str();
}

// The same answers, each behind twenty blanks (which the reading skips):
// an answer longer than a short string's own room is held on the heap, so
// the game allocates at every question and not only at start-up.
std::string behind_blanks(const std::string& answers) {
  std::string padded;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const bool line_start =
        i == 0 || answers[i - 1] == '\n' || (answers[i - 1] == '\r' && answers[i] != '\n');
    if (line_start) padded.append(20, ' ');
    padded += answers[i];
  }
  return padded;
}

void every_failure_point(Streams streams, const std::string& answers, const char* label) {
  const Outcome whole = run_failing_from(-1, streams, answers);
  ASSERT_TRUE(whole.exited);
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(ending_of(whole, streams), "normal end") << whole.output;
  ASSERT_GT(whole.allocations, 10);
  int normal = 0;
  int report = 0;
  int startup = 0;
  for (long n = 0; n <= whole.allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << label << ": allocations fail from number " << n);
    const Outcome o = run_failing_from(n, streams, answers);
    ASSERT_TRUE(o.exited) << "ended by signal " << o.signal;
    ASSERT_EQ(o.status, 0);
    const std::string ending = ending_of(o, streams);
    ASSERT_FALSE(ending.empty()) << o.output.substr(o.output.size() > 400 ? o.output.size() - 400
                                                                          : 0);
    normal += ending == "normal end";
    report += ending == "run-time error";
    startup += ending == "start-up failure";
  }
  EXPECT_GT(report, 0);
  // The start-up takes its room from malloc and never from operator new,
  // whose nothrow form needs an exception object inside the C++ run-time;
  // the start-up's own failure is the address-space scan of the end-to-end
  // tests (startup_limits_test.cpp).
  EXPECT_EQ(startup, 0);
  std::printf(
      "[ figure ] %s: %ld allocations in the game; %ld failure points tried: %d normal "
      "ends, %d run-time error reports, %d start-up failures, no abort\n",
      label, whole.allocations, whole.allocations + 1, normal, report, startup);
}

TEST(HeapExhaustion, EveryFailurePointThroughPipes) {
  every_failure_point(Streams::pipes, behind_blanks(answers_of("best_strategy_full_game.in")),
                      "pipes");
}

TEST(HeapExhaustion, EveryFailurePointAtATerminal) {
  std::string typed;
  for (const char c : answers_of("best_strategy_full_game.in")) {
    if (c != '\n') typed += c;
  }
  every_failure_point(Streams::terminal, behind_blanks(typed), "terminal");
}

// What every ending leaves at a terminal, judged from the bytes written: the
// scrolling region reset after it was last set, the cursor shown after it
// was last hidden (the last bytes), the terminal's own cursor shape after an
// editing shape was last set, and the settings given back once.
void expect_screen_given_back(const Outcome& o) {
  const std::string& out = o.output;
  const std::size_t region_set = out.rfind("\x1b[1;24r");
  const std::size_t region_reset = out.rfind("\x1b[r");
  ASSERT_NE(region_reset, std::string::npos);
  EXPECT_TRUE(region_set == std::string::npos || region_reset > region_set);
  EXPECT_TRUE(ends_with(out, "\x1b[?25h")) << out.substr(out.size() > 80 ? out.size() - 80 : 0);
  const std::size_t shape_set = std::max(out.rfind("\x1b[1 q") + 1, out.rfind("\x1b[3 q") + 1);
  if (shape_set != 0) {
    const std::size_t shape_reset = out.rfind("\x1b[0 q");
    EXPECT_TRUE(shape_reset != std::string::npos && shape_reset + 1 > shape_set);
  }
  EXPECT_EQ(o.give_backs, 1);
}

// The heap exhausted from the first wait for a key on, then the terminal
// resized: during the answer, during the key wait, and while the size
// notice shows (a second small size, then one large enough). The answer
// "N" is cut short by the terminal closing, so every run ends with the
// report of "Input past end of file" and its key wait; a repaint or a
// notice that asked for memory would end it with "Out of string space", or
// leave the screen as it was.
TEST(HeapExhaustion, ResizesAfterTheHeapIsExhausted) {
  constexpr Event exhaust{0, false, true, {}};
  constexpr TerminalSize larger{30, 100};
  constexpr TerminalSize small{20, 60};
  constexpr TerminalSize smaller{12, 40};
  struct Case {
    const char* name;
    const char* answers;
    Events events;
    std::size_t event_count;
    bool notice;
  };
  const Case cases[] = {
      {"a resize during the answer", "N", {{exhaust, {1, false, false, larger}}}, 2, false},
      {"a resize during the key wait", "", {{exhaust, {0, true, false, larger}}}, 2, false},
      {"the notice during the answer",
       "N",
       {{exhaust, {1, false, false, small}, {1, false, false, smaller}, {1, false, false, larger}}},
       4,
       true},
      {"the notice during the key wait",
       "",
       {{exhaust, {0, true, false, small}, {0, true, false, smaller}, {0, true, false, larger}}},
       4,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run_failing_from(-1, Streams::terminal, c.answers, c.events, c.event_count);
    ASSERT_TRUE(o.exited) << "ended by signal " << o.signal;
    EXPECT_EQ(o.status, 0);
    expect_screen_given_back(o);
    EXPECT_NE(o.output.find("Input past end of file in module KORVA    at address "),
              std::string::npos);
    EXPECT_EQ(o.output.find("Out of string space"), std::string::npos);
    // The repaint after the last resize draws the report and the key wait's
    // message again, from the model.
    const std::size_t repaint = o.output.rfind("\x1b[?25l\x1b[1;24r\x1b[2J");
    if (repaint == std::string::npos) {
      ADD_FAILURE() << "no repaint";
      continue;
    }
    EXPECT_NE(o.output.find("Input past end of file", repaint), std::string::npos);
    EXPECT_NE(o.output.find("Hit any key to return to system", repaint), std::string::npos);
    if (c.notice) {
      for (const TerminalSize size : {small, smaller}) {
        const std::string shown = std::to_string(size.cols) + "x" + std::to_string(size.rows) + ".";
        EXPECT_NE(o.output.find(shown), std::string::npos) << shown;
      }
    }
  }
}

// One ask_answer on streams, with allocation number `fail_at` of the call
// failing alone (none when negative).
struct Asked {
  bool out_of_memory = false;  // bad_alloc came out of ask_answer
  std::string item;
  std::string output;
  long allocations = 0;
};
Asked ask_failing_once(long fail_at, std::string_view answers) {
  static RunRecord record;
  record.output_length = 0;
  FixedTerminal terminal(answers, record, {}, 0, false);
  Console console(terminal);
  Asked asked;
  allocations = 0;
  fail_only = fail_at;
  try {
    asked.item = ask_answer(console);
  } catch (const std::bad_alloc&) {
    asked.out_of_memory = true;
  }
  fail_only = -1;
  asked.allocations = allocations;
  terminal.flush();
  asked.output.assign(record.output, record.output_length);
  return asked;
}

// No room to hold the item taken from the line: "Out of string space" under
// the answer, then the retry, and the next answer is taken. Only the item's
// own allocation leads there; the heap failing while the line itself is
// read is no retry.
TEST(AskAnswer, NoRoomForTheItemGivesOutOfStringSpaceThenTheRetry) {
  const std::string item = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // longer than a short string's room
  const std::string answers = "  " + item + "\rY\r";
  const Asked clean = ask_failing_once(-1, answers);
  ASSERT_FALSE(clean.out_of_memory);
  ASSERT_EQ(clean.item, item);
  ASSERT_EQ(clean.output, "?   " + item + "\r\n");
  int retries = 0;
  for (long n = 0; n < clean.allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " fails");
    const Asked asked = ask_failing_once(n, answers);
    if (asked.out_of_memory) continue;
    ++retries;
    EXPECT_EQ(asked.item, "Y");
    EXPECT_EQ(asked.output,
              "?   " + item + "\r\n\r\nOut of string space\r\nRedo from start\r\n? Y\r\n");
  }
  EXPECT_EQ(retries, 1);
}

}  // namespace
}  // namespace korvale
