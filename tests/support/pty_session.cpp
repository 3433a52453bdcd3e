/*
 * Runs a program as a child on a pseudo-terminal and lets a test type to it, read it and inspect
 * it from outside. Keys go in at the master end; output comes back through read_some, which the
 * waiting methods call until their condition holds or a deadline passes, so the screen advances
 * only while the test is reading. The slave end stays open here to query settings, flags and
 * unread input. Once a wait has reaped the child, exited_ keeps the destructor from signalling a
 * process id that may belong to another process. The free functions start programs on plain
 * descriptors or look processes up in /proc.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace korvale::testing {

// The monotonic clock keeps deadlines right when the system time is set. Part milliseconds are cut
// off: 2 s and 345678901 ns give 2345.
std::int64_t now_ms() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {

// An exit code comes back as it is and a death by signal as 128 plus its number, so exit 3 gives 3
// and SIGKILL (9) gives 137.
int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

// The kernel's totals run from the start of the process, so a caller who wants the writes of one
// step has to compare two readings. They can be read only until the process is reaped.
WriteCounts write_counts_of(pid_t pid) {
  WriteCounts counts;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  std::int64_t value = 0;
  while (io >> name >> value) {
    if (name == "wchar:") counts.bytes = value;
    if (name == "syscw:") counts.calls = value;
  }
  return counts;
}

std::string process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold blanks or a ')', so the search is
  // for the last one. In "42 (a) b) S 1" the state letter S stands two places after it.
  const std::size_t name_end = text.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= text.size()
             ? std::string()
             : text.substr(name_end + 2, 1);
}

std::string long_line_in_insert_mode(std::size_t length) {
  return std::string(length, 'A') + "\x0b\x12";
}

PtySession::PtySession(const char* program, int rows, int cols, bool stdout_to_pipe)
    : PtySession(program, rows, cols, PtyOptions{stdout_to_pipe, {}, {}, {}}) {}

PtySession::PtySession(const char* program, int rows, int cols, const PtyOptions& options)
    : screen(rows, cols) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  int pipe_ends[2] = {-1, -1};
  if (options.stdout_to_pipe && pipe(pipe_ends) != 0) std::abort();
  int file = -1;
  if (!options.stdout_path.empty()) {
    file = open(options.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) std::abort();
  }
  // The program starts only once the terminal's first settings are noted.
  int go[2] = {-1, -1};
  if (pipe(go) != 0) std::abort();
  // The test keeps the slave end it opened: the program's standard streams
  // share its open file, and so its flags.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    close(master_);
    // Makes the child the leader of a new session with the slave as its controlling terminal and
    // as its three standard streams; the redirections below then replace only the output.
    if (login_tty(slave_) != 0) _exit(127);
    char byte = 0;
    // Blocks until the parent has noted the settings and written its byte.
    if (read(go[0], &byte, 1) != 1) _exit(127);
    // An ignored signal stays ignored across exec, so a setting inherited from the test would
    // change how the program meets a closed pipe.
    signal(SIGPIPE, SIG_DFL);
    if (options.stdout_to_pipe) dup2(pipe_ends[1], STDOUT_FILENO);
    if (file >= 0) dup2(file, STDOUT_FILENO);
    // Drops the child's spare copies of the pipe ends and of the file. It comes before in_child,
    // so descriptors opened there reach the program.
    closefrom(3);
    if (options.in_child) options.in_child();
    execl(program, program, static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and the buffered output copied
    // from the test process.
    _exit(127);
  }
  if (file >= 0) close(file);
  // Comes before the settings are noted, so initial_settings holds the ones asked for and not the
  // terminal's defaults.
  if (options.settings) tcsetattr(slave_, TCSANOW, &*options.settings);
  tcgetattr(slave_, &initial_settings);
  if (write(go[1], "", 1) != 1) std::abort();
  close(go[0]);
  close(go[1]);
  if (options.stdout_to_pipe) {
    // While the parent held this write end, reading the pipe would never come to an end of file.
    close(pipe_ends[1]);
    pipe_ = pipe_ends[0];
  }
}

PtySession::~PtySession() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pipe_ >= 0) close(pipe_);
  close(slave_);
  if (master_ >= 0) close(master_);
}

void PtySession::hang_up() {
  // Closing the master is what hangs the terminal up for the program. The -1 keeps the destructor
  // from closing it twice, and poll passes over a negative descriptor, so later screen waits
  // simply run out.
  close(master_);
  master_ = -1;
}

int PtySession::descriptor_flags() const {
  return fcntl(slave_, F_GETFL);
}

void PtySession::write_to_terminal(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(slave_, text.data(), text.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::send(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = ::write(master_, keys.data(), keys.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads output between writes, where send would block on a full terminal. A program stuck writing
// its own output stops taking keys, so neither side could move on. The result is true only when
// the last key went in before the deadline or an error.
bool PtySession::send_reading(std::string_view keys, int timeout_ms) {
  const int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  const std::int64_t deadline = now_ms() + timeout_ms;
  while (!keys.empty() && now_ms() < deadline) {
    struct pollfd ready {
      master_, POLLIN | POLLOUT, 0
    };
    if (poll(&ready, 1, 50) <= 0) continue;
    if ((ready.revents & POLLIN) != 0) read_some(0);
    if ((ready.revents & POLLOUT) != 0) {
      const ssize_t n = ::write(master_, keys.data(), keys.size());
      if (n > 0) keys.remove_prefix(static_cast<std::size_t>(n));
    }
    if ((ready.revents & (POLLERR | POLLHUP)) != 0) break;
  }
  fcntl(master_, F_SETFL, flags);
  return keys.empty();
}

// False covers silence, the end of the pipe and an error alike, so callers rely on their
// deadlines. With the output on a pipe, only `output` grows and the screen is not fed.
bool PtySession::read_some(int ms) {
  const int source = pipe_ >= 0 ? pipe_ : master_;
  struct pollfd readable {
    source, POLLIN, 0
  };
  if (poll(&readable, 1, ms) <= 0 || (readable.revents & POLLIN) == 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(source, buffer, sizeof buffer);
  if (n <= 0) return false;
  const std::string_view bytes(buffer, static_cast<std::size_t>(n));
  output += bytes;
  if (pipe_ < 0) screen.feed(bytes);
  return true;
}

bool PtySession::wait_until(const std::function<bool(const VtermScreen&)>& done, int timeout_ms) {
  const std::int64_t deadline = now_ms() + timeout_ms;
  // The condition is tested before the time, so one that already holds succeeds even with a
  // timeout of 0, and bytes from the last read still count.
  while (!done(screen)) {
    const std::int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    read_some(static_cast<int>(std::min<std::int64_t>(left, 50)));
  }
  return true;
}

bool PtySession::wait_for_text(std::string_view text, int timeout_ms) {
  return wait_until(
      [text](const VtermScreen& s) {
        for (int r = 1; r <= s.rows(); ++r) {
          if (s.row(r).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout_ms);
}

void PtySession::drain(int ms) {
  const std::int64_t deadline = now_ms() + ms;
  for (std::int64_t left = ms; left > 0; left = deadline - now_ms()) {
    read_some(static_cast<int>(left));
  }
}

int PtySession::wait_exit(int timeout_ms, WriteCounts* counts) {
  const std::int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, so its write counts can still be read from /proc;
    // the waitpid below then reaps it. When nothing has ended the call also returns 0, and only
    // the zeroed si_pid tells the cases apart.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      if (counts != nullptr) *counts = write_counts_of(pid_);
      int status = 0;
      waitpid(pid_, &status, 0);
      exited_ = true;
      // Output written just before the end may still be in the terminal or pipe; this takes it in
      // until 20 ms pass with nothing new.
      while (read_some(20)) {
      }
      return decode_status(status);
    }
    if (now_ms() >= deadline) return -1;
    read_some(20);
  }
}

int PtySession::wait_exit_or_stop_unread(int timeout_ms) {
  const std::int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (got == pid_) {
      // Adding 256 keeps stops clear of exit codes, which go up to 255, and of deaths by signal.
      if (WIFSTOPPED(status)) return 256 + WSTOPSIG(status);
      exited_ = true;
      return decode_status(status);
    }
    if (now_ms() >= deadline) return -1;
    struct timespec pause {
      0, 5 * 1000 * 1000
    };
    nanosleep(&pause, nullptr);
  }
}

// Types `keys` over and over and reads no output, until the program is stuck in a write. The
// master is non-blocking meanwhile, so a full input queue returns at once and does not hang the
// test; its flags are put back at the end.
bool PtySession::block_output(std::string_view keys, int timeout_ms) {
  const int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  const std::int64_t deadline = now_ms() + timeout_ms;
  std::int64_t written_before = write_counts().bytes;
  std::int64_t quiet_since = -1;
  std::size_t at = 0;
  bool blocked = false;
  while (now_ms() < deadline) {
    const ssize_t n = ::write(master_, keys.data() + at, keys.size() - at);
    if (n > 0) {
      at = (at + static_cast<std::size_t>(n)) % keys.size();
      // Input that went in means there was still room, so the half second of quiet has to start
      // again.
      quiet_since = -1;
      continue;
    }
    // The terminal's input is full. Blocked once the program has written
    // nothing for half a second meanwhile.
    const std::int64_t written = write_counts().bytes;
    if (written != written_before || quiet_since < 0) {
      written_before = written;
      quiet_since = now_ms();
    } else if (now_ms() - quiet_since >= 500) {
      blocked = true;
      break;
    }
    struct timespec pause {
      0, 20 * 1000 * 1000
    };
    nanosleep(&pause, nullptr);
  }
  fcntl(master_, F_SETFL, flags);
  return blocked;
}

WriteCounts PtySession::write_counts() const {
  return write_counts_of(pid_);
}

struct termios PtySession::settings() const {
  struct termios t {};
  tcgetattr(slave_, &t);
  return t;
}

int PtySession::unread_input() const {
  int count = -1;
  ioctl(slave_, FIONREAD, &count);
  return count;
}

void PtySession::resize(int rows, int cols) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  screen.resize(rows, cols);
  // The kernel sends SIGWINCH to the terminal's foreground process group when this changes the
  // size.
  ioctl(master_, TIOCSWINSZ, &size);
}

struct termios new_terminal_settings() {
  int master = -1;
  int slave = -1;
  struct termios settings {};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 ||
      tcgetattr(slave, &settings) != 0) {
    std::abort();
  }
  close(master);
  close(slave);
  return settings;
}

bool same_settings(const struct termios& a, const struct termios& b) {
  // Compared field by field, since a memcmp of the whole structure would also take in any padding.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

pid_t start_on_streams(const char* program, int in, int out, int err,
                       const std::function<void()>& in_child) {
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    // A negative descriptor leaves that stream as inherited from the test.
    if (in >= 0) dup2(in, STDIN_FILENO);
    if (out >= 0) dup2(out, STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    closefrom(3);
    signal(SIGPIPE, SIG_DFL);
    if (in_child) in_child();
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

pid_t program_below(pid_t shell, int timeout_ms) {
  const std::int64_t deadline = now_ms() + timeout_ms;
  const std::string path =
      "/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children";
  for (;;) {
    // Opened anew on each pass, since the list must be read afresh to show a child started since.
    // With several children the first listed is taken.
    std::ifstream children(path);
    pid_t child = -1;
    if (children >> child) return child;
    if (now_ms() >= deadline) return -1;
    struct timespec pause {
      0, 5 * 1000 * 1000
    };
    nanosleep(&pause, nullptr);
  }
}

bool write_to_child(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A write cut short by a signal is tried again, and a partial one goes on from the first byte
    // not yet taken.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string run_with_pipes(const char* program, std::string_view input, int* status) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::abort();
  const pid_t pid = start_on_streams(program, in[0], out[1], -1);
  // The parent gives up the child's ends: with out[1] still open here, the read loop below would
  // never see the end of the output.
  close(in[0]);
  close(out[1]);
  // The answers are small: they fit in the pipe before the program reads.
  write_to_child(in[1], input);
  // Gives the program the end of its input after the last answer.
  close(in[1]);
  std::string result;
  char buffer[4096];
  // Reads to the end before waiting for the exit; a program with more output than the pipe holds
  // could not finish otherwise.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  *status = decode_status(raw);
  return result;
}

}  // namespace korvale::testing
