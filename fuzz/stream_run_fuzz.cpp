// Arbitrary bytes as the whole standard input of a run whose streams are
// files: every run must end in one of the program's own endings, status 0,
// with no crash and no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "program.h"
#include "services/terminal/terminal.h"

namespace {

class StreamTerminal : public korvale::Terminal {
 public:
  StreamTerminal(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool input_is_terminal() const override { return false; }
  bool output_is_terminal() const override { return false; }
  void take_over() override {}
  void give_back() override {}
  void write(std::string_view bytes) override {
    tail += bytes;
    if (tail.size() > 256) tail.erase(0, tail.size() - 128);
  }
  void flush() override {}
  void write_error_line(std::string_view) override { std::abort(); }
  int wait_byte(int) override { return at_ < size_ ? data_[at_++] : korvale::input_end; }
  void discard_input() override { at_ = size_; }
  void pause(int) override {}
  std::int64_t now_ms() override { return 0; }
  bool take_repaint_request() override { return false; }
  void await_repaint_request(int) override {}
  korvale::TerminalSize size() override { return {}; }

  std::string tail;  // the last bytes written

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

namespace {

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The output of a run ends in exactly one of the endings a stream can see:
// the normal end, the break, or a run-time error report.
bool ends_in_an_ending(const std::string& tail) {
  if (ends_with(tail, "THANKS FOR PLAYING\r\n") || ends_with(tail, "*Break*")) return true;
  static constexpr std::string_view report_end = " at address hhhh:hhhh\r\n";
  if (tail.size() < report_end.size() + 40) return false;
  const std::string end = tail.substr(tail.size() - report_end.size());
  for (std::size_t i = 0; i < report_end.size(); ++i) {
    const char c = end[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (report_end[i] == 'h' ? !hex : end[i] != report_end[i]) return false;
  }
  return tail.find(" in module KORVA    at address ") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StreamTerminal terminal(data, size);
  if (korvale::run(terminal) != 0) std::abort();
  if (!ends_in_an_ending(terminal.tail)) std::abort();
  return 0;
}
