/*
 * Builds the raw settings once, then switches between them and the saved ones until Restore, after
 * which Leave and Enter do nothing.
 */
#include "tui/platform/terminal/raw_mode.h"

namespace tui::platform {

namespace {

termios RawFrom(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  // CS8 sets bits within CSIZE, so that mask is cleared first.
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

RawMode::RawMode(int fd, const termios& saved) : fd_(fd), saved_(saved), raw_(RawFrom(saved)) { Enter(); }

void RawMode::Leave() {
  if (!restored_) tcsetattr(fd_, TCSADRAIN, &saved_);
}

void RawMode::Enter() {
  if (!restored_) tcsetattr(fd_, TCSADRAIN, &raw_);
}

void RawMode::Restore() {
  if (restored_) return;
  restored_ = true;
  // TCSADRAIN waits for output but keeps unread input, so this flush has to discard it.
  tcflush(fd_, TCIFLUSH);
  tcsetattr(fd_, TCSADRAIN, &saved_);
}

}  // namespace tui::platform
