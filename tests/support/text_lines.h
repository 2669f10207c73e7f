// A program's output, or a captured pane, as its lines.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The lines of Text without their newlines; a last line without one counts too.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace testing_support
