// The terminal's settings for the run: raw mode, every byte as it comes and no
// echo, with Ctrl+C, Ctrl+S and the like arriving as keys; and the settings the
// terminal had, put back on Restore or at the latest when the object goes.
#pragma once

#include <termios.h>

namespace tui::platform {

class RawMode {
 public:
  // Puts the terminal Fd, whose settings are Saved, in raw mode.
  RawMode(int fd, const termios& saved);
  ~RawMode() { Restore(); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // Drops the keys typed ahead and not read, so they never reach the shell after
  // the program, and gives the terminal its saved settings. Once; later calls do
  // nothing.
  void Restore();

  // For a stop: the saved settings while the program is stopped, raw mode again
  // once it goes on. The keys typed ahead stay for the program.
  void Leave();
  void Enter();

 private:
  int fd_;
  termios saved_;
  termios raw_;
  bool restored_ = false;
};

}  // namespace tui::platform
