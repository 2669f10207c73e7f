// The lines a run without a screen writes on standard error: "dialshift: " and what
// went wrong, as UTF-8. Code page 437 text shows each code as the screen's glyph for
// it, and host text (a path, a word of the command line) each character the screen
// could show, "?" for any other: no byte of either reaches the terminal as a
// control character.
#pragma once

#include <string>
#include <string_view>

namespace editor {

// A message about the directory file: its path, then Text (code page 437; the ";"
// that break a message box's lines become blanks, so one message is one line).
void ReportAboutFile(const std::string& hostPath, std::string_view cp437Text);
// A message made of host text, such as a mistake on the command line.
void ReportProblem(std::string_view hostText);

}  // namespace editor
