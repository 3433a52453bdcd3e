// Arbitrary bytes as the whole standard input of a run whose streams are
// files: every run must end in one of the program's own endings, status 0,
// with no crash and no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "program.h"
#include "services/terminal.h"

namespace {

class StreamTerminal : public korvale::Terminal {
 public:
  StreamTerminal(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool input_is_terminal() const override { return false; }
  bool output_is_terminal() const override { return false; }
  void take_over() override {}
  void give_back() override {}
  void write(std::string_view bytes) override { written += bytes.size(); }
  void flush() override {}
  int read_byte(int) override { return at_ < size_ ? data_[at_++] : korvale::input_end; }
  void discard_input() override { at_ = size_; }
  void pause(int) override {}
  std::int64_t now_ms() override { return 0; }
  bool take_repaint_request() override { return false; }
  bool is_linux_console() const override { return false; }

  std::size_t written = 0;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StreamTerminal terminal(data, size);
  if (korvale::run(terminal) != 0) std::abort();
  return 0;
}
