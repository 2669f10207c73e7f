// The platform of the program's runs without a screen (a listing, a sort from a
// script, the help): no terminal is opened or touched. The screen is a buffer in
// memory that nobody sees, there is no keyboard and no mouse driver, the speaker is
// silent, and the program's reports go to standard output and standard error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tui/platform/platform.h"

namespace tui::platform {

class Batch final : public Platform {
 public:
  Batch(int argc, char** argv);
  ~Batch() override;
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  int VideoMode() override { return VideoModeColour80; }
  void SetTextMode80x25() override {}
  bool AnswersEgaQuery() override { return true; }
  CellBuffer& Screen() override { return screen_; }
  void SetCursorShape(int, int) override {}
  void PlaceCursor(int, int) override {}
  // No key ever waits; a wait for one is answered with Esc, so that a box that
  // asks closes at once, as Esc closes it, instead of waiting for good.
  bool KeyWaiting() override { return false; }
  std::uint8_t ReadKey() override { return 27; }
  // No driver answers the reset.
  MouseRegisters CallMouseDriver(MouseRegisters in) override;
  void Sound(unsigned) override {}
  void NoSound() override {}
  void Delay(unsigned milliseconds) override;
  std::uint64_t Milliseconds() override { return SteadyMilliseconds(); }
  void PrepareSound() override {}
  std::string CommandTail() override { return CommandTailOf(words_); }
  std::vector<std::string> Arguments() override { return words_; }
  bool WriteStream(OutputStream stream, std::string_view text) override;
  // No screen to leave a line on: these runs report on standard error themselves.
  void SetClosingLine(std::string_view) override {}
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void RunTimeError(int code, std::string_view report) override;
  Files& FileServices() override;
  // A stop signal runs the stop clean-up in its handler and ends the program as the
  // signal would (one the program was started with ignored stays ignored).
  void GuardTemporaries() override;

 private:
  std::vector<std::string> words_;
  CellBuffer screen_;
  std::unique_ptr<Files> files_;
  bool guarding_ = false;
};

}  // namespace tui::platform
