// The texts the program prints for --help and --version.
#pragma once

#include <string_view>

namespace editor {

// The synopsis, the switches, the options, the keys in brief, the exit codes,
// examples, and where the manual page and the README are. Plain ASCII.
std::string_view UsageText();
// "dialshift 3.01" and the licence.
std::string_view VersionText();

}  // namespace editor
