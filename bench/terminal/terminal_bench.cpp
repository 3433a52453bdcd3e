// The program at a terminal: scripted whole games typed key by key at an
// 80x25 pseudo-terminal, each key typed once the program waits for it, and
// what the terminal receives measured: the session's bytes, the reply to each
// key, the write calls per key; then the latency of a key's echo, of a move's
// whole reply and of the first screen, each beside a minimal C program doing
// the same on the same kind of terminal (the floor), the two alternating
// round by round. tools/bench-terminal.sh builds and runs it; its head
// comment says what each figure is and the goals, which are written here.
//
//   korvale_terminal_bench [OPTIONS] PROGRAM KEYS
//
// KEYS holds the answers, one a line (CR LF or LF line ends); each line is
// typed a key at a time, then Enter (CR).
//   --baseline PROGRAM  the same session played by PROGRAM gives the bytes to
//                       compare with
//   --recorded-baseline compare with the recorded figure of the old screen
//                       (recorded_baseline_bytes below) instead
//   --transcript FILE   the same session's output through a pipe: its visible
//                       text is compared with the bytes to the terminal
//   --quick             the bytes alone, no latency
//   --list              the size of the first screen and of each reply, a line each
//   --session FILE      every byte the terminal received in the session, into FILE
//   --unpinned          the processes left on the processors the system chooses
//   --rounds N          timed rounds per latency figure (default 200)
//   --work DIR          where the floors are written and compiled (cc)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The goals, each written once. The session's bytes are compared with the
// old screen's (commit 0fa84e2), which cleared and drew the whole screen for
// every reply; its figure for the three games, as this driver measured it
// there, is recorded here for a run that does not build it.
constexpr double bytes_ratio_goal = 0.25;
constexpr std::int64_t recorded_baseline_bytes = 62283;
constexpr double move_reply_median_goal_s = 0.10;
constexpr double move_reply_max_goal_s = 0.25;
constexpr double any_reply_max_goal_s = 0.35;
constexpr double writes_per_key_goal = 1.05;
constexpr double echo_ratio_goal = 1.05;
constexpr double reply_ratio_goal = 1.3;
constexpr double startup_ratio_goal = 1.0;

constexpr int rows = 25;
constexpr int cols = 80;
constexpr double baud = 9600;  // ten bits a byte: start, eight data bits, stop
constexpr int settle_timeout_ms = 20000;
constexpr std::string_view move_question = "YOUR MOVE -- (ROW COL)";

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "korvale_terminal_bench: %s\n", why.c_str());
  std::exit(2);
}

std::int64_t now_ns() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("cannot read " + path);
  std::stringstream all;
  all << file.rdbuf();
  return all.str();
}

// A process on a terminal of its own; the slave end is kept open here, so
// that its settings can be read, until the process has ended.
struct Child {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;
};

// Where the measured processes run: one processor for every program and
// floor (they take turns, never running at once), another for the driver,
// so that each round finds the same placement; -1 leaves them where the
// system puts them.
int child_cpu = -1;

void place_on_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
  int last = -1;
  int before_last = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      before_last = last;
      last = cpu;
    }
  }
  cpu_set_t driver;
  CPU_ZERO(&driver);
  CPU_SET(before_last, &driver);
  if (sched_setaffinity(0, sizeof driver, &driver) == 0) child_cpu = last;
}

Child start(const char* program, const char* argument = nullptr) {
  Child child;
  struct winsize size {};
  size.ws_row = rows;
  size.ws_col = cols;
  if (openpty(&child.master, &child.slave, nullptr, nullptr, &size) != 0) fail("openpty");
  child.pid = fork();
  if (child.pid < 0) fail("fork");
  if (child.pid == 0) {
    close(child.master);
    if (login_tty(child.slave) != 0) _exit(127);
    execl(program, program, argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  // Moved at once, before it first runs on the driver's processor.
  if (child_cpu >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(child_cpu, &one);
    sched_setaffinity(child.pid, sizeof one, &one);
  }
  const int flags = fcntl(child.master, F_GETFL);
  fcntl(child.master, F_SETFL, flags | O_NONBLOCK);
  return child;
}

void stop(Child& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
  }
  if (child.slave >= 0) close(child.slave);
  if (child.master >= 0) close(child.master);
  child = Child{};
}

void type(const Child& child, char key) {
  for (;;) {
    const ssize_t n = write(child.master, &key, 1);
    if (n == 1) return;
    if (n < 0 && errno != EINTR && errno != EAGAIN) fail("write to the terminal");
  }
}

// Everything readable now, appended to `out`; false at the terminal's end.
bool read_available(const Child& child, std::string& out) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(child.master, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

// Reads until `out` holds `count` bytes; false when the deadline passes.
// With `spin` it polls without sleeping, so that the driver's own wake-up
// stays out of the time measured (it runs on a processor of its own).
bool read_count(const Child& child, std::string& out, std::size_t count, bool spin = false) {
  const std::int64_t deadline = now_ns() + std::int64_t{settle_timeout_ms} * 1000000;
  while (out.size() < count) {
    struct pollfd readable {
      child.master, POLLIN, 0
    };
    if (now_ns() > deadline) return false;
    if (poll(&readable, 1, spin ? 0 : 100) > 0 && !read_available(child, out)) {
      return out.size() >= count;
    }
  }
  return true;
}

struct IoCounts {
  std::int64_t rchar = 0;  // bytes read
  std::int64_t wchar = 0;  // bytes passed to write
  std::int64_t syscw = 0;  // write system calls
};

IoCounts io_counts(pid_t pid) {
  IoCounts counts;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  std::int64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") counts.rchar = value;
    if (name == "wchar:") counts.wchar = value;
    if (name == "syscw:") counts.syscw = value;
  }
  return counts;
}

// Whether the process sleeps waiting for its input: in ppoll (the program's
// wait for a key, which polls the terminal), or in a read of descriptor 0.
bool waits_for_input(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream stat(base + "/stat");
  std::string stat_line;
  std::getline(stat, stat_line);
  const std::size_t name_end = stat_line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat_line.size() ||
      stat_line[name_end + 2] != 'S') {
    return false;
  }
  std::ifstream syscall_file(base + "/syscall");
  long number = -1;
  std::string first_argument;
  if (!(syscall_file >> number >> first_argument)) return false;
  if (number == SYS_ppoll) return true;
  return number == SYS_read && first_argument == "0x0";
}

bool ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// The output side's line-end conversion (each LF written reaches the
// terminal as CR LF), the only output processing the accounting below
// knows; any other is refused.
bool converts_line_ends(const Child& child) {
  struct termios settings {};
  if (tcgetattr(child.slave, &settings) != 0) fail("tcgetattr");
  if ((settings.c_oflag & OPOST) == 0) return false;
  if ((settings.c_oflag & (OLCUC | OCRNL | ONOCR | ONLRET | TABDLY)) != 0) {
    fail("output processing other than the line-end conversion");
  }
  return (settings.c_oflag & ONLCR) != 0;
}

// A terminal session read back: every byte, and what has been accounted
// for at the last wait (the bytes written then, the line feeds among those
// read), so that a wait counts as reached only once the process has read
// every key typed and every byte it wrote has been read here. The process
// must read and write nothing but its terminal once it has first waited
// (/proc counts every read and write), and write nothing else before.
struct Session {
  Child child;
  std::string output;
  std::int64_t typed = 0;
  std::int64_t read_before_keys = -1;  // what the process read before its first wait
  std::int64_t written_at_wait = 0;
  std::size_t read_at_wait = 0;
  std::size_t line_feeds_at_wait = 0;
  IoCounts final_counts;
  bool over = false;
};

void type(Session& s, char key) {
  type(s.child, key);
  ++s.typed;
}

std::size_t line_feeds(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// Reads until the process waits for its next key with every byte it wrote
// read (true), or has ended and its terminal is read to the end (false).
bool settle(Session& s) {
  const std::int64_t deadline = now_ns() + std::int64_t{settle_timeout_ms} * 1000000;
  for (;;) {
    if (ended(s.child.pid)) {
      s.final_counts = io_counts(s.child.pid);
      waitpid(s.child.pid, nullptr, 0);
      s.child.pid = -1;
      close(s.child.slave);
      s.child.slave = -1;
      // With no slave end open, the master reads what is left, then fails.
      while (read_available(s.child, s.output)) {
        struct pollfd readable {
          s.child.master, POLLIN, 0
        };
        if (now_ns() > deadline) fail("the terminal's last output never ends");
        poll(&readable, 1, 100);
      }
      s.over = true;
      return false;
    }
    if (waits_for_input(s.child.pid)) {
      const bool converts = converts_line_ends(s.child);
      const IoCounts counts = io_counts(s.child.pid);
      if (s.read_before_keys < 0) s.read_before_keys = counts.rchar;
      read_available(s.child, s.output);
      const std::string_view fresh = std::string_view(s.output).substr(s.read_at_wait);
      const std::int64_t expected = counts.wchar - s.written_at_wait +
                                    (converts ? static_cast<std::int64_t>(line_feeds(fresh)) : 0);
      if (static_cast<std::int64_t>(fresh.size()) == expected &&
          counts.rchar - s.read_before_keys == s.typed && waits_for_input(s.child.pid)) {
        s.written_at_wait = counts.wchar;
        s.read_at_wait = s.output.size();
        s.line_feeds_at_wait += line_feeds(fresh);
        return true;
      }
    }
    if (now_ns() > deadline) fail("the program neither waits for a key nor ends");
    struct pollfd readable {
      s.child.master, POLLIN, 0
    };
    poll(&readable, 1, 1);
    read_available(s.child, s.output);
  }
}

// The screen as a terminal shows it, for the text of the cursor's row.
class Screen {
 public:
  Screen() : vt_(vterm_new(rows, cols)), screen_(vterm_obtain_screen(vt_)) {
    vterm_set_utf8(vt_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Screen() { vterm_free(vt_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  std::string cursor_row() const {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    std::string text;
    for (int col = 0; col < cols; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{cursor.row, col}, &cell);
      const std::uint32_t c = cell.chars[0];
      text += c >= 32 && c < 127 ? static_cast<char>(c) : ' ';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

std::vector<std::string> lines_of(const std::string& keys_file) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : read_file(keys_file)) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The output that answers one key, up to the program's next wait.
struct Reply {
  std::size_t key = 0;   // the key's place in the session, from 1
  std::size_t line = 0;  // the answer's place, from 1
  std::string answer;    // the answer typed so far, with the key
  std::string question;  // the cursor's row when the answer began
  std::string bytes;
  bool move = false;  // the Enter that ends an answer to the move question
};

struct Played {
  std::string output;
  std::string first_screen;
  std::vector<Reply> replies;
  IoCounts counts;
  std::size_t keys = 0;
  std::string keys_to_first_move;  // the keys typed before the first move's Enter
};

Played play(const char* program, const std::vector<std::string>& lines) {
  Session s;
  s.child = start(program);
  Screen screen;
  Played played;
  if (!settle(s)) fail(std::string(program) + " ended before its first question");
  played.first_screen = s.output;
  screen.feed(s.output);
  std::string typed;
  for (std::size_t l = 0; l < lines.size() && !s.over; ++l) {
    const std::string question = screen.cursor_row();
    const std::string keys = lines[l] + "\r";
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (s.over) fail(std::string(program) + " ended before its last key");
      const std::size_t before = s.output.size();
      type(s, keys[k]);
      ++played.keys;
      settle(s);
      Reply reply;
      reply.key = played.keys;
      reply.line = l + 1;
      reply.answer = keys.substr(0, k + 1);
      reply.question = question;
      reply.bytes = s.output.substr(before);
      reply.move = keys[k] == '\r' && question.find(move_question) != std::string::npos;
      if (reply.move && played.keys_to_first_move.empty()) {
        played.keys_to_first_move = typed + keys.substr(0, k);
      }
      screen.feed(reply.bytes);
      played.replies.push_back(std::move(reply));
    }
    typed += keys;
  }
  if (!s.over) fail(std::string(program) + " still runs after the last key");
  played.output = s.output;
  played.counts = s.final_counts;
  stop(s.child);
  return played;
}

// The printable characters of a transcript: codes 32 to 126 and each
// multi-byte character once, without line ends or control sequences.
std::size_t visible_characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x1b) {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        for (i += 2; i < text.size() && (text[i] < 0x40 || text[i] > 0x7e); ++i) {
        }
      } else {
        ++i;
      }
    } else if ((byte >= 32 && byte <= 126) || byte >= 0xc0) {
      ++count;
    }
  }
  return count;
}

double seconds_at_baud(std::size_t bytes) {
  return static_cast<double>(bytes) * 10 / baud;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r') {
      out += "<Enter>";
    } else {
      out += c;
    }
  }
  return out;
}

struct Verdict {
  bool met = true;
  void check(bool ok) { met = met && ok; }
};

const char* mark(bool ok) {
  return ok ? "meets the goal" : "MISSES the goal";
}

void report_bytes(const Played& played, const Played* baseline, bool recorded,
                  const std::string& transcript, Verdict& verdict) {
  const auto bytes = static_cast<std::int64_t>(played.output.size());
  std::printf("Session: %zu keys typed, %zu answers, %zu replies\n", played.keys,
              played.replies.empty() ? 0 : played.replies.back().line, played.replies.size());
  std::printf("\n1. Bytes to the terminal: %lld (the program wrote %lld in %lld write calls)\n",
              static_cast<long long>(bytes), static_cast<long long>(played.counts.wchar),
              static_cast<long long>(played.counts.syscw));
  std::int64_t base = -1;
  if (baseline != nullptr) {
    base = static_cast<std::int64_t>(baseline->output.size());
    std::printf("   the baseline program: %lld\n", static_cast<long long>(base));
  } else if (recorded) {
    base = recorded_baseline_bytes;
    std::printf("   the baseline, as recorded (not measured here): %lld\n",
                static_cast<long long>(base));
  } else {
    std::printf("   no baseline to compare with\n");
  }
  if (base > 0) {
    const double ratio = static_cast<double>(bytes) / static_cast<double>(base);
    std::printf("   ratio %.3f (goal <= %.2f): %s\n", ratio, bytes_ratio_goal,
                mark(ratio <= bytes_ratio_goal));
    verdict.check(ratio <= bytes_ratio_goal);
  }

  std::vector<double> moves;
  std::vector<const Reply*> by_size;
  for (const Reply& reply : played.replies) {
    if (reply.move) moves.push_back(seconds_at_baud(reply.bytes.size()));
    by_size.push_back(&reply);
  }
  std::stable_sort(by_size.begin(), by_size.end(), [](const Reply* a, const Reply* b) {
    return a->bytes.size() > b->bytes.size();
  });
  std::vector<std::size_t> move_bytes;
  for (const Reply& reply : played.replies) {
    if (reply.move) move_bytes.push_back(reply.bytes.size());
  }
  std::sort(move_bytes.begin(), move_bytes.end());
  const double move_median = median(moves);
  const double move_max = moves.empty() ? 0 : *std::max_element(moves.begin(), moves.end());
  const double any_max = by_size.empty() ? 0 : seconds_at_baud(by_size.front()->bytes.size());
  std::printf("\n2. Replies at %.0f baud: %zu move replies, %zu to %zu bytes, median %.0f\n", baud,
              move_bytes.size(), move_bytes.empty() ? 0 : move_bytes.front(),
              move_bytes.empty() ? 0 : move_bytes.back(), move_median * baud / 10);
  std::printf("   move replies: median %.3f s (goal <= %.2f): %s\n", move_median,
              move_reply_median_goal_s, mark(move_median <= move_reply_median_goal_s));
  std::printf("   move replies: max %.3f s (goal <= %.2f): %s\n", move_max, move_reply_max_goal_s,
              mark(move_max <= move_reply_max_goal_s));
  std::printf("   every reply: max %.3f s (goal <= %.2f): %s\n", any_max, any_reply_max_goal_s,
              mark(any_max <= any_reply_max_goal_s));
  std::printf("   the first screen (no key answered): %zu bytes, %.3f s\n",
              played.first_screen.size(), seconds_at_baud(played.first_screen.size()));
  verdict.check(!moves.empty() && move_median <= move_reply_median_goal_s &&
                move_max <= move_reply_max_goal_s && any_max <= any_reply_max_goal_s);
  std::printf("   the largest replies:\n");
  for (std::size_t i = 0; i < by_size.size() && i < 5; ++i) {
    const Reply& r = *by_size[i];
    std::printf("     %5zu bytes %.3f s  key %zu, answer %zu \"%s\"%s to \"%s\"\n", r.bytes.size(),
                seconds_at_baud(r.bytes.size()), r.key, r.line, shown(r.answer).c_str(),
                r.move ? " (a move)" : "", r.question.c_str());
  }

  if (!transcript.empty()) {
    const std::size_t visible = visible_characters(transcript);
    std::printf(
        "\n3. Bytes to the terminal / the visible text of the transcript (%zu"
        " characters): %.3f\n",
        visible, static_cast<double>(bytes) / static_cast<double>(visible));
  }

  const double per_key =
      static_cast<double>(played.counts.syscw) / static_cast<double>(played.keys);
  std::printf("\n4. Write calls / keys typed: %lld / %zu = %.3f (goal <= %.2f): %s\n",
              static_cast<long long>(played.counts.syscw), played.keys, per_key,
              writes_per_key_goal, mark(per_key <= writes_per_key_goal));
  verdict.check(per_key <= writes_per_key_goal);
}

// A floor: a minimal C program that makes its terminal raw and then echoes
// each key, writes `bytes` for each key, or writes `bytes` at once and waits
// for the end; the bytes are held as an array. Built with cc -O2.
enum class FloorKind { echo, reply, screen };

std::string build_floor(const std::string& work, const std::string& name, FloorKind kind,
                        std::string_view bytes = {}, bool static_link = false) {
  const std::string source = work + "/" + name + ".c";
  const std::string binary = work + "/" + name;
  std::ofstream c(source);
  c << "#include <termios.h>\n#include <unistd.h>\n";
  c << "static const unsigned char bytes[] = {";
  for (const char b : bytes) c << static_cast<unsigned>(static_cast<unsigned char>(b)) << ',';
  c << "0};\n";
  c << "static int write_bytes(void) {\n"
    << "  const unsigned char* at = bytes;\n"
    << "  unsigned long left = " << bytes.size() << ";\n"
    << "  while (left > 0) {\n"
       "    long n = write(1, at, left);\n"
       "    if (n <= 0) return 0;\n"
       "    at += n;\n"
       "    left -= (unsigned long)n;\n"
       "  }\n"
       "  return 1;\n"
       "}\n";
  c << "int main(void) {\n"
       "  struct termios settings;\n"
       "  unsigned char key;\n"
       "  if (tcgetattr(0, &settings) != 0) return 1;\n"
       "  cfmakeraw(&settings);\n"
       "  if (tcsetattr(0, TCSANOW, &settings) != 0) return 1;\n";
  switch (kind) {
    case FloorKind::echo:
      c << "  while (read(0, &key, 1) == 1)\n"
           "    if (write(1, &key, 1) != 1) return 1;\n";
      break;
    case FloorKind::reply:
      c << "  while (read(0, &key, 1) == 1)\n"
           "    if (!write_bytes()) return 1;\n";
      break;
    case FloorKind::screen:
      c << "  if (!write_bytes()) return 1;\n"
           "  while (read(0, &key, 1) == 1) {\n"
           "  }\n";
      break;
  }
  c << "  return 0;\n}\n";
  c.close();
  const std::string command = "cc -O2 " + std::string(static_link ? "-static " : "") + "-o '" +
                              binary + "' '" + source + "'";
  if (std::system(command.c_str()) != 0) fail("cannot build the floor " + source);
  return binary;
}

// Waits until the floor has made its terminal raw.
void wait_raw(const Child& child) {
  const std::int64_t deadline = now_ns() + std::int64_t{settle_timeout_ms} * 1000000;
  for (;;) {
    struct termios settings {};
    if (tcgetattr(child.slave, &settings) == 0 && (settings.c_lflag & ICANON) == 0) return;
    if (now_ns() > deadline) fail("the floor never made its terminal raw");
    struct pollfd none {
      child.master, 0, 0
    };
    poll(&none, 1, 1);
  }
}

struct Latency {
  std::vector<double> program;
  std::vector<double> floor;
  std::vector<double> static_floor;  // for comparison only, when measured
  std::string bytes;                 // what the program's replies were
  // The processor time each spent on its reply, when measured.
  std::vector<double> program_cpu;
  std::vector<double> floor_cpu;
};

// The time the process has run on a processor, in nanoseconds.
std::int64_t cpu_ns(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  std::int64_t ns = -1;
  if (!(schedstat >> ns)) fail("no /proc schedstat");
  return ns;
}

// Waits until the floor sleeps in its read of the terminal again.
void wait_for_read(const Child& child) {
  const std::int64_t deadline = now_ns() + std::int64_t{settle_timeout_ms} * 1000000;
  while (!waits_for_input(child.pid)) {
    if (now_ns() > deadline) fail("the floor never waits for its next key");
    struct pollfd none {
      child.master, 0, 0
    };
    poll(&none, 1, 1);
  }
}

void report_latency(const char* what, const Latency& l, double goal, Verdict& verdict) {
  const double p = median(l.program);
  const double f = median(l.floor);
  const double ratio = p / f;
  std::printf("   %-30s %9.1f us %9.1f us %6.3f (goal <= %.2f) %4zu samples  %s\n", what, p / 1e3,
              f / 1e3, ratio, goal, l.program.size(), mark(ratio <= goal));
  verdict.check(ratio <= goal);
  std::printf("   %-30s (%s)\n", "", l.bytes.c_str());
  if (!l.program_cpu.empty()) {
    std::printf("   %-30s %9.1f us %9.1f us  (processor time of the reply, medians)\n", "",
                median(l.program_cpu) / 1e3, median(l.floor_cpu) / 1e3);
  }
  if (!l.static_floor.empty()) {
    const double fs = median(l.static_floor);
    std::printf("   %-30s %12s %9.1f us %6.3f (no goal: the floor linked statically)\n", "", "",
                fs / 1e3, p / fs);
  }
}

// Plays the keys with a wait after each: the program then waits for the next.
void play_keys(Session& s, std::string_view keys) {
  for (const char key : keys) {
    type(s, key);
    if (!settle(s)) fail("the program ended while its keys were typed");
  }
}

// One timed reply: from the key written to the reply's last byte read.
double timed_key(const Child& child, char key, std::string& out, std::size_t count) {
  const std::size_t start_size = out.size();
  const std::int64_t t0 = now_ns();
  type(child, key);
  if (!read_count(child, out, start_size + count, child_cpu >= 0))
    fail("a timed reply never came whole");
  return static_cast<double>(now_ns() - t0);
}

// The key's echo: the program at its first question, a letter and the
// key that erases it, over and over, against a C raw echo. Both are started
// anew for each block of rounds (the first rounds of each dropped), so that
// no one placement of the two processes decides the figure.
constexpr int echo_block = 25;
constexpr int echo_block_warm = 5;

Latency echo_latency(const char* program, const std::string& echo_floor, int rounds) {
  const char erase = '\x7f';
  std::size_t letter_bytes = 0;
  std::size_t erase_bytes = 0;
  Latency latency;
  for (int done = 0; done < rounds; done += echo_block) {
    Session s;
    s.child = start(program);
    if (!settle(s)) fail("the program ended before its first question");
    // The size of each reply, from a wait after it.
    for (const auto& [key, size] :
         {std::pair{'Y', &letter_bytes}, std::pair{erase, &erase_bytes}}) {
      const std::size_t before = s.output.size();
      type(s, key);
      settle(s);
      *size = s.output.size() - before;
    }
    Child floor = start(echo_floor.c_str());
    wait_raw(floor);
    std::string floor_output;
    const int timed = std::min(echo_block, rounds - done);
    for (int round = 0; round < echo_block_warm + timed; ++round) {
      for (const auto& [key, size] :
           {std::pair{'Y', letter_bytes}, std::pair{erase, erase_bytes}}) {
        const double p = timed_key(s.child, key, s.output, size);
        ++s.typed;
        // Nothing more came: the program waits again with every byte read.
        const std::size_t size_then = s.output.size();
        if (!settle(s) || s.output.size() != size_then) {
          fail("a key's echo varies in length: " +
               std::to_string(s.output.size() - size_then + size) + " bytes, " +
               std::to_string(size) + " at first");
        }
        const double f = timed_key(floor, key, floor_output, 1);
        if (round >= echo_block_warm) {
          latency.program.push_back(p);
          latency.floor.push_back(f);
        }
      }
    }
    stop(floor);
    stop(s.child);
  }
  latency.bytes = "the letter's echo " + std::to_string(letter_bytes) + " bytes, the erase's " +
                  std::to_string(erase_bytes) + "; both started anew every " +
                  std::to_string(echo_block) + " rounds";
  return latency;
}

// The whole reply to the first move's Enter, against a C program writing
// the same bytes for each key; each round starts both anew, and the floor
// answers as many keys untimed first as the program was typed before it.
Latency reply_latency(const char* program, const Played& played, const std::string& work,
                      int rounds, int warm) {
  const Reply* first_move = nullptr;
  for (const Reply& reply : played.replies) {
    if (reply.move) {
      first_move = &reply;
      break;
    }
  }
  if (first_move == nullptr) fail("no move reply");
  const std::string floor_program =
      build_floor(work, "floor-reply", FloorKind::reply, first_move->bytes);
  const std::size_t count = first_move->bytes.size();
  Latency latency;
  latency.bytes = "the first move's reply, " + std::to_string(count) + " bytes";
  for (int round = 0; round < warm + rounds; ++round) {
    Session s;
    s.child = start(program);
    if (!settle(s)) fail("the program ended before its first question");
    play_keys(s, played.keys_to_first_move);
    const std::size_t before = s.output.size();
    const std::int64_t cpu_before = cpu_ns(s.child.pid);
    const double p = timed_key(s.child, '\r', s.output, count);
    ++s.typed;
    if (!settle(s) || s.output.substr(before) != first_move->bytes) {
      fail("the first move's reply varies: " + std::to_string(s.output.size() - before) +
           " bytes, " + std::to_string(count) + " in the session");
    }
    const std::int64_t cpu = cpu_ns(s.child.pid) - cpu_before;
    stop(s.child);
    Child floor = start(floor_program.c_str());
    wait_raw(floor);
    std::string floor_output;
    for (const char key : played.keys_to_first_move) timed_key(floor, key, floor_output, count);
    wait_for_read(floor);
    const std::int64_t floor_cpu_before = cpu_ns(floor.pid);
    const double f = timed_key(floor, '\r', floor_output, count);
    wait_for_read(floor);
    const std::int64_t floor_cpu = cpu_ns(floor.pid) - floor_cpu_before;
    stop(floor);
    if (round >= warm) {
      latency.program.push_back(p);
      latency.floor.push_back(f);
      latency.program_cpu.push_back(static_cast<double>(cpu));
      latency.floor_cpu.push_back(static_cast<double>(floor_cpu));
    }
  }
  return latency;
}

// From the start of the process to the first screen read whole.
double timed_start(const char* program, std::size_t count, std::string* out) {
  const std::int64_t t0 = now_ns();
  Child child = start(program);
  std::string output;
  if (!read_count(child, output, count, child_cpu >= 0)) fail("a first screen never came whole");
  const double t = static_cast<double>(now_ns() - t0);
  stop(child);
  if (out != nullptr) *out = output;
  return t;
}

// The first screen against a C program writing the same bytes, dynamically
// linked (the goal's floor) and, for comparison, statically.
Latency startup_latency(const char* program, const Played& played, const std::string& work,
                        int rounds, int warm) {
  const std::string floor_program =
      build_floor(work, "floor-screen", FloorKind::screen, played.first_screen);
  const std::string static_floor =
      build_floor(work, "floor-screen-static", FloorKind::screen, played.first_screen, true);
  const std::size_t count = played.first_screen.size();
  Latency latency;
  latency.bytes = "the first screen, " + std::to_string(count) + " bytes";
  for (int round = 0; round < warm + rounds; ++round) {
    std::string output;
    const double p = timed_start(program, count, &output);
    if (output != played.first_screen) fail("the first screen varies");
    const double f = timed_start(floor_program.c_str(), count, nullptr);
    const double f_static = timed_start(static_floor.c_str(), count, nullptr);
    if (round >= warm) {
      latency.program.push_back(p);
      latency.floor.push_back(f);
      latency.static_floor.push_back(f_static);
    }
  }
  return latency;
}

}  // namespace

int main(int argc, char** argv) {
  std::string baseline;
  std::string transcript_file;
  std::string work = "/tmp";
  bool recorded = false;
  bool quick = false;
  bool list = false;
  std::string session_file;
  bool pinned = true;
  int rounds = 200;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--baseline" && has_value) {
      baseline = argv[++i];
    } else if (arg == "--recorded-baseline") {
      recorded = true;
    } else if (arg == "--transcript" && has_value) {
      transcript_file = argv[++i];
    } else if (arg == "--unpinned") {
      pinned = false;
    } else if (arg == "--quick") {
      quick = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--session" && has_value) {
      session_file = argv[++i];
    } else if (arg == "--rounds" && has_value) {
      rounds = std::atoi(argv[++i]);
    } else if (arg == "--work" && has_value) {
      work = argv[++i];
    } else if (!arg.starts_with("--")) {
      positional.emplace_back(arg);
    } else {
      fail("unknown option " + std::string(arg));
    }
  }
  if (positional.size() != 2 || rounds < 1) {
    std::fprintf(
        stderr,
        "usage: korvale_terminal_bench [--baseline PROGRAM | --recorded-baseline]"
        " [--transcript FILE] [--quick] [--list] [--session FILE] [--unpinned] [--rounds N]"
        " [--work DIR] PROGRAM KEYS\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const char* program = positional[0].c_str();
  const std::vector<std::string> lines = lines_of(positional[1]);

  const Played played = play(program, lines);
  if (!session_file.empty()) std::ofstream(session_file, std::ios::binary) << played.output;
  Played baseline_played;
  if (!baseline.empty()) baseline_played = play(baseline.c_str(), lines);
  const std::string transcript = transcript_file.empty() ? "" : read_file(transcript_file);
  Verdict verdict;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  report_bytes(played, baseline.empty() ? nullptr : &baseline_played, recorded, transcript,
               verdict);
  if (list) {
    std::printf("\nThe first screen and each reply (key, answer, bytes, move):\n");
    std::printf("screen %zu\n", played.first_screen.size());
    for (const Reply& r : played.replies) {
      std::printf("reply %zu %zu %zu%s\n", r.key, r.line, r.bytes.size(), r.move ? " move" : "");
    }
  }

  if (!quick) {
    if (pinned) place_on_processors();
    const int warm = std::max(5, rounds / 10);
    std::printf("\n5. Latency, medians of alternating rounds (%d warm-up rounds dropped):\n", warm);
    std::printf("   %-30s %12s %12s %6s\n", "", "program", "floor", "ratio");
    const std::string echo_floor = build_floor(work, "floor-echo", FloorKind::echo);
    report_latency("key to echo", echo_latency(program, echo_floor, rounds), echo_ratio_goal,
                   verdict);
    report_latency("answer to the whole reply", reply_latency(program, played, work, rounds, warm),
                   reply_ratio_goal, verdict);
    report_latency("start-up to the first question",
                   startup_latency(program, played, work, rounds, warm), startup_ratio_goal,
                   verdict);
  }
  std::printf("\n%s\n", verdict.met ? "Every goal met." : "A goal missed.");
  return verdict.met ? 0 : 1;
}
