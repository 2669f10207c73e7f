#include "editor/batch_report.h"

#include "tui/host.h"
#include "tui/message_box.h"

namespace editor {

namespace {

constexpr std::string_view Prefix = "dialshift: ";

}  // namespace

std::string PrintableHostText(std::string_view hostText) {
  return tui::Utf8FromCp437(tui::Cp437FromHostText(hostText, '?'));
}

void ReportAboutFile(const std::string& hostPath, std::string_view cp437Text) {
  const std::string line = std::string(Prefix) + PrintableHostText(hostPath) + ": " +
                           tui::Utf8FromCp437(tui::MessageLine(cp437Text)) + "\n";
  // Standard error is where a failure is told; there is nowhere else to tell that
  // it could not be.
  static_cast<void>(tui::WriteStandardError(line));
}

void ReportProblem(std::string_view hostText) {
  static_cast<void>(tui::WriteStandardError(std::string(Prefix) + PrintableHostText(hostText) + "\n"));
}

}  // namespace editor
