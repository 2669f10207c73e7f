/*
 * Passes the editor's requests for host services on to the platform layer, through the Host object
 * or the text conversion functions. It keeps no state of its own, so each answer is the platform's
 * at the time of the call.
 */
#include "tui/host.h"

#include <cstdlib>

#include "tui/platform/cp437.h"
#include "tui/platform/platform.h"

namespace tui {

void SetClosingLine(std::string_view text) { platform::Host().SetClosingLine(text); }

// The abort keeps the noreturn promise within this function: returning from one so marked is
// undefined behaviour.
void ExitProgram(int code) {
  platform::Host().Exit(code);
  std::abort();  // not reached: Exit never returns
}

void RunTimeError(int code, std::string_view report) {
  platform::Host().RunTimeError(code, report);
  std::abort();  // not reached: the run-time error ends the program
}

void SetTextMode80x25() { platform::Host().SetTextMode80x25(); }

// Asks the host afresh on each call, whereas the global Monochrome keeps what was found at the
// start.
bool MonochromeDisplay() { return platform::Host().VideoMode() == platform::VideoModeMonochrome; }

Files& FileServices() { return platform::Host().FileServices(); }

void GuardTemporaries() { platform::Host().GuardTemporaries(); }

std::string Cp437FromHostText(std::string_view text, char unknown) {
  return platform::Utf8ToCp437(text, unknown);
}

std::string Utf8FromCp437(std::string_view text) { return platform::Cp437TextToUtf8(text); }

std::string PrintableHostText(std::string_view hostText) { return platform::PrintableUtf8(hostText); }

bool WriteStandardOutput(std::string_view text) {
  return platform::Host().WriteStream(platform::OutputStream::Output, text);
}

bool WriteStandardError(std::string_view text) {
  return platform::Host().WriteStream(platform::OutputStream::Error, text);
}

std::vector<std::string> CommandWords() { return platform::Host().Arguments(); }

}  // namespace tui
