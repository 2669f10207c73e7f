// Raw mode on a pseudo-terminal, given back with the keys typed ahead dropped, so
// none of them reaches the shell after the program.
#include "tui/platform/terminal/raw_mode.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

using tui::platform::RawMode;

class RawModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  termios Now() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  int Pending() const {
    int n = -1;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
};

TEST_F(RawModeTest, RestoreDropsTypedAheadKeysAndGivesTheSettingsBack) {
  {
    RawMode raw(slave_, before_);
    ASSERT_EQ(write(master_, "ls -l\r", 6), 6);
    // The pty hands the bytes on in its own time: wait until all six are there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Pending() < 6 && std::chrono::steady_clock::now() < until) usleep(1000);
    ASSERT_EQ(Pending(), 6);
    raw.Restore();
    EXPECT_EQ(Pending(), 0) << "typed-ahead keys would run in the shell";
    const termios t = Now();
    EXPECT_EQ(t.c_lflag, before_.c_lflag);
    EXPECT_EQ(t.c_iflag, before_.c_iflag);
    EXPECT_EQ(std::memcmp(t.c_cc, before_.c_cc, sizeof t.c_cc), 0);
    // The settings a shell set after the program stay: Restore acts once.
    termios changed = t;
    changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(slave_, TCSANOW, &changed);
  }
  EXPECT_EQ(Now().c_lflag & ECHO, 0u) << "the destructor restored a second time";
}

}  // namespace
