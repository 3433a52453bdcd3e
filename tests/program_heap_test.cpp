// Permanent exhaustion of the heap at every point of a whole scripted game:
// from allocation N on, every allocation fails, for every N from 0 to the
// number the game makes. Every run must still end in one of the program's
// own endings (the normal end, a run-time error report, the start-up
// failure), with status 0 and the terminal given back: never an abort.
//
// This binary replaces the global operator new. Each run is a child
// process, so that an exhausted heap cannot touch the test itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

#include "program.h"
#include "services/terminal/terminal.h"
#include "services/terminal/terminal_posix.h"

namespace {

// Allocations counted since the run started; from fail_from on (when it is
// not negative) every one fails.
long allocations = 0;
long fail_from = -1;

void* allocate(std::size_t size) {
  if (fail_from >= 0 && allocations >= fail_from) return nullptr;
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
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

// A terminal at both streams that needs no memory of its own: the answers
// from a fixed text, the output into the shared record. The terminal
// closes when the answers run out.
class FixedTerminal : public Terminal {
 public:
  FixedTerminal(std::string_view answers, RunRecord& record) : answers_(answers), record_(record) {}
  bool input_is_terminal() const override { return true; }
  bool output_is_terminal() const override { return true; }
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
  int wait_byte(int) override {
    return at_ < answers_.size() ? static_cast<unsigned char>(answers_[at_++]) : input_end;
  }
  void discard_input() override {}
  void pause(int) override {}
  std::int64_t now_ms() override { return 0; }
  bool take_repaint_request() override { return false; }
  void await_repaint_request(int) override {}
  TerminalSize size() override { return {25, 80}; }
  bool is_linux_console() const override { return false; }

 private:
  std::string_view answers_;
  std::size_t at_ = 0;
  RunRecord& record_;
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
// failing (none when negative), in a child process.
Outcome run_failing_from(long fail_at, Streams streams, const std::string& answers) {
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
      FixedTerminal terminal(answers, *record);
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

// The report line of a run-time error, " at address hhhh:hhhh" and its line
// end ending `text` (the line end as given).
bool ends_with_report(std::string_view text, std::string_view line_end) {
  constexpr std::string_view form = " at address hhhh:hhhh";
  if (!ends_with(text, line_end)) return false;
  text.remove_suffix(line_end.size());
  if (text.size() < form.size()) return false;
  const std::string_view tail = text.substr(text.size() - form.size());
  for (std::size_t i = 0; i < form.size(); ++i) {
    const char c = tail[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (form[i] == 'h' ? !hex : c != form[i]) return false;
  }
  return text.find(" in module KORVA    ") != std::string_view::npos;
}

// Which ending a run's output shows; empty when none.
std::string ending_of(const Outcome& o, Streams streams) {
  if (streams == Streams::pipes) {
    if (ends_with(o.output, "THANKS FOR PLAYING\r\n")) return "normal end";
    if (o.output == "\r\nOut of memory\r\n") return "start-up failure";
    if (ends_with_report(o.output, "\r\n")) return "run-time error";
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
  if (wait != std::string::npos && shown.find(" in module KORVA    at address ") < wait) {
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
  EXPECT_GT(startup, 0);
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

}  // namespace
}  // namespace korvale
