// Any file of up to 100 KB named TELIX.FON either loads, with every record inside
// the file, or ends the program with exit code 1 after one of the load messages.
// The file is held in memory, so a run costs no disk.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/directory_file.h"
#include "tui/platform/testing/headless.h"
#include "tui/screen.h"

namespace {

// Keeps what the screen showed when the program read a key: the message box.
class ScreenKeepingHost : public tui::platform::Headless {
 public:
  std::uint8_t ReadKey() override {
    shown_ = Screen().Cells();
    return Headless::ReadKey();
  }
  // The kept screen's characters, row after row.
  std::string Shown() const {
    std::string text(shown_.size(), ' ');
    std::transform(shown_.begin(), shown_.end(), text.begin(), [](const auto& cell) { return static_cast<char>(cell.Ch); });
    return text;
  }

 private:
  std::array<tui::platform::ScreenCell, tui::platform::ScreenCellCount> shown_{};
};

ScreenKeepingHost& Host() {
  static ScreenKeepingHost host;
  static const bool chosen = (tui::platform::UseHost(host), tui::StartKit(), true);
  (void)chosen;
  return host;
}

tui::platform::MemoryFiles& Files() {
  static tui::platform::MemoryFiles& files = Host().UseMemoryFiles();
  return files;
}

bool ShowsALoadMessage(const std::string& screen) {
  for (const char* piece : {"does not exist!", "Error reading TELIX.FON file.",
                            "There are no entries in TELIX.FON to process!",
                            "There are too many entries for DIALSHFT to process!"}) {
    if (screen.find(piece) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 100 * 1024) return 0;
  auto& host = Host();
  const std::string path = "/TELIX.FON";
  Files().Put(path, std::string_view(reinterpret_cast<const char*>(data), size));
  editor::DirectoryPath = path;
  tui::SoundOn = false;
  host.PushChar(27);
  try {
    editor::LoadDirectory();
  } catch (const tui::platform::ProgramExit& exit) {
    if (exit.Code != 1 || !ShowsALoadMessage(host.Shown())) std::abort();
    return 0;
  }
  // Loaded: every record lies inside the file.
  const int count = editor::Directory.Count;
  if (count < 1 || count > editor::MaxEntries) std::abort();
  if (editor::HeaderSize + editor::EntrySize * static_cast<std::size_t>(count) > size) std::abort();
  for (int k = 1; k <= count; ++k) {
    const auto& entry = editor::Directory.Entries[static_cast<std::size_t>(k)];
    if (!entry) std::abort();
    const std::size_t offset = editor::HeaderSize + editor::EntrySize * static_cast<std::size_t>(k - 1);
    if (!std::equal(entry->Bytes.begin(), entry->Bytes.end(), data + offset)) std::abort();
  }
  editor::FreeEntries();
  // The unread Esc of a successful load stays for the next input.
  while (!host.ScriptEmpty()) host.ReadKey();
  return 0;
}
