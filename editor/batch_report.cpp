#include "editor/batch_report.h"

#include "tui/host.h"

namespace editor {

namespace {

constexpr std::string_view Prefix = "dialshift: ";

// The box's lines, each without the blanks around it, joined by single blanks. A
// long file name is kept whole: no 255-character text limit applies here.
std::string OneLine(std::string_view cp437Text) {
  std::string line;
  std::size_t at = 0;
  while (at <= cp437Text.size()) {
    std::size_t end = cp437Text.find(';', at);
    if (end == std::string_view::npos) end = cp437Text.size();
    std::string_view part = cp437Text.substr(at, end - at);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) line.append(line.empty() ? "" : " ").append(part);
    at = end + 1;
  }
  return line;
}

}  // namespace

std::string PrintableHostText(std::string_view hostText) {
  return tui::Utf8FromCp437(tui::Cp437FromHostText(hostText, '?'));
}

void ReportAboutFile(const std::string& hostPath, std::string_view cp437Text) {
  const std::string line = std::string(Prefix) + PrintableHostText(hostPath) + ": " +
                           tui::Utf8FromCp437(OneLine(cp437Text)) + "\n";
  // Standard error is where a failure is told; there is nowhere else to tell that
  // it could not be.
  static_cast<void>(tui::WriteStandardError(line));
}

void ReportProblem(std::string_view hostText) {
  static_cast<void>(tui::WriteStandardError(std::string(Prefix) + PrintableHostText(hostText) + "\n"));
}

}  // namespace editor
