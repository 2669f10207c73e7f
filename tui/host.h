// The host services the editor reaches through the kit: the program's end, the run
// time's error report, the display's mode, the file services and the host's text.
// Above the kit, only the program's entry knows the platform; everything else comes
// through here and the kit's other headers.
#pragma once

#include <string>
#include <string_view>

#include "tui/platform/files.h"

namespace tui {

using platform::DirEntry;
using platform::DosError;
using platform::FileStatus;
using platform::Files;
using platform::PathParts;
using enum platform::DosError;

// Ends the program with Code after restoring the console.
[[noreturn]] void ExitProgram(int code);
// The run time's own error report: the console is restored, Report goes to
// standard error, and the program ends with Code.
[[noreturn]] void RunTimeError(int code, std::string_view report);

// Switches to the 80x25 colour text mode; a monochrome display stays in mode 7.
void SetTextMode80x25();
// Whether the display reports the monochrome mode 7 now.
bool MonochromeDisplay();

Files& FileServices();

// Text as the host stores it (UTF-8: paths, names) in code page 437: each character
// as its glyph; one without a glyph, a control character or a malformed byte as
// Unknown.
std::string Cp437FromHostText(std::string_view text, char unknown);
// Code page 437 text as the host's text (UTF-8): each code as its glyph, so the
// result holds no control character.
std::string HostTextFromCp437(std::string_view text);

}  // namespace tui
