#include "editor/batch_report.h"

#include "tui/host.h"
#include "tui/message_box.h"

namespace editor {

namespace {

constexpr std::string_view Prefix = "dialshift: ";

}  // namespace

void ReportAboutFile(const std::string& hostPath, std::string_view cp437Text) {
  const std::string line = std::string(Prefix) + tui::PrintableHostText(hostPath) + ": " +
                           tui::Utf8FromCp437(tui::MessageLine(cp437Text)) + "\n";
  // Standard error is where a failure is told; there is nowhere else to tell that
  // it could not be.
  static_cast<void>(tui::WriteStandardError(line));
}

void ReportProblem(std::string_view hostText) {
  static_cast<void>(tui::WriteStandardError(std::string(Prefix) + tui::PrintableHostText(hostText) + "\n"));
}

}  // namespace editor
