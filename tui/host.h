// The host services the editor reaches through the kit: the program's end and the
// line it leaves behind, the run time's error report, the display's mode, the file services and the host's text.
// Above the kit, only the program's entry knows the platform; everything else comes
// through here and the kit's other headers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tui/platform/files/files.h"

namespace tui {

using platform::Access;
using platform::DirEntry;
using platform::DosError;
using platform::EntryKind;
using platform::FileStatus;
using platform::Files;
using platform::PathParts;
using platform::SameFile;
using enum platform::DosError;

// The line to leave behind on the shell's screen at the end (code page 437):
// the farewell line, or why the program could not go on.
void SetClosingLine(std::string_view text);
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
// Temporary files that must not outlive the program are about to be made: a stop
// signal from now on removes the live ones before the program ends.
void GuardTemporaries();

// Text as the host stores it (UTF-8: paths, names) in code page 437: each character
// as its glyph; one without a glyph, a control character or a malformed byte as
// Unknown.
std::string Cp437FromHostText(std::string_view text, char unknown);
// Code page 437 text as UTF-8, each code as the glyph the screen shows for it (NUL
// as a blank, 1 to 31 and 127 as the PC's symbols): no byte of the result is a
// control character.
std::string Utf8FromCp437(std::string_view text);
// Host text as UTF-8 that holds no control character: each character the screen
// could show as itself, any other as "?" (for the reports on standard error).
std::string PrintableHostText(std::string_view hostText);

// The program's standard output and standard error, for its runs without a screen:
// Text goes out as it stands; false when not all of it could be written.
bool WriteStandardOutput(std::string_view text);
bool WriteStandardError(std::string_view text);
// The words the program was started with, after its name.
std::vector<std::string> CommandWords();

}  // namespace tui
