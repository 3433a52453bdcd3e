// The end-to-end binary writes to children that may have ended already: a
// write to such a pipe fails with EPIPE (the child has ended) instead of
// ending the test binary by SIGPIPE. The children start with SIGPIPE in its
// default action again (pty_session.cpp, and the tmux tests' own commands).
#include <gtest/gtest.h>
#include <signal.h>

namespace korvale::testing {
namespace {

class ClosedPipesFail : public ::testing::Environment {
 public:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

const ::testing::Environment* const closed_pipes_fail =
    ::testing::AddGlobalTestEnvironment(new ClosedPipesFail);

}  // namespace
}  // namespace korvale::testing
