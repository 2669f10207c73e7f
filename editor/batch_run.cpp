#include "editor/batch_run.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "editor/batch_report.h"
#include "editor/directory_file.h"
#include "editor/directory_save.h"
#include "editor/entry_list.h"
#include "editor/finish.h"
#include "editor/sorting.h"
#include "tui/globals.h"
#include "tui/host.h"
#include "tui/screen.h"

namespace editor {

namespace {

// The kit started as for the full screen, but silent, and the directory loaded with
// its failures told on standard error, opened as Access says.
void LoadWithoutScreen(const Invocation& invocation, tui::Access access) {
  tui::DetectVideo();
  tui::StartKit();
  tui::SoundOn = false;
  DirectoryPath = DirectoryFileFor(invocation);
  LoadDirectory(Reporting::OnStandardError, access);
}

// A field as the list shows it: a NUL as a blank, each code as its glyph, without
// the blanks at its end.
std::string ListedField(std::string_view bytes) {
  std::string text(bytes);
  std::replace(text.begin(), text.end(), '\0', ' ');
  text.erase(text.find_last_not_of(' ') + 1);
  return tui::Utf8FromCp437(text);
}

std::string ListedLine(int place, const DialEntry& entry) {
  return std::to_string(place) + '\t' + ListedField(entry.Name()) + '\t' + ListedField(entry.Number()) + '\t' +
         ListedField(FormatLastOn(entry.LastOn())) + '\t' + std::to_string(entry.TimesCalled()) + '\n';
}

}  // namespace

void ListEntries(const Invocation& invocation) {
  // Only read: a file or a mount that takes no write is listed all the same.
  LoadWithoutScreen(invocation, tui::Access::ReadOnly);
  std::string list;
  for (int k = 1; k <= Directory.Count; ++k) list += ListedLine(k, *Directory.Entries[static_cast<std::size_t>(k)]);
  FreeEntries();
  if (!tui::WriteStandardOutput(list)) {
    ReportProblem("the list could not be written to standard output");
    Finish(1);
  }
  Finish(0);
}

void SortAndSave(const Invocation& invocation) {
  LoadWithoutScreen(invocation, tui::Access::ReadWrite);
  // The sort draws its notice on the screen in memory, which nobody sees.
  SortEntries(invocation.Order);
  const bool saved = SaveDirectory(Reporting::OnStandardError);
  FreeEntries();
  Finish(saved ? 0 : 1);
}

}  // namespace editor
