// One save of TELIX.FON over the host's real file services, for the tests that kill
// a save at random moments: it loads the file from the directory given, reverses the
// order of its entries, writes "saving" and a new line to standard output, and saves.
//
//   save_probe DIR           temporary files nameless where the file system allows
//   save_probe DIR --named   temporary files named at once, as where it does not
//
// Exit code 0 after the save, else the save's or the load's own.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "editor/directory_file.h"
#include "editor/directory_save.h"
#include "tui/globals.h"
#include "tui/platform/testing/headless.h"
#include "tui/platform/files/host_files.h"
#include "tui/screen.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  using tui::platform::HostFiles;
  const bool named = argc > 2 && std::string(argv[2]) == "--named";
  tui::platform::Headless host;
  tui::platform::UseHost(host);
  tui::DetectVideo();
  tui::StartKit();
  tui::SoundOn = false;
  host.SetFileServices(std::make_unique<HostFiles>(named ? HostFiles::TemporaryNames::AlwaysNamed
                                                         : HostFiles::TemporaryNames::NamelessWherePossible));
  editor::DirectoryPath = std::string(argv[1]) + "/TELIX.FON";
  try {
    editor::LoadDirectory();
    auto& entries = editor::Directory.Entries;
    std::reverse(entries.begin() + 1, entries.begin() + 1 + editor::Directory.Count);
    const char saving[] = "saving\n";
    if (write(STDOUT_FILENO, saving, sizeof saving - 1) < 0) return 3;
    editor::SaveDirectory();
  } catch (const tui::platform::ProgramExit& exit) {
    return exit.Code;
  }
  editor::FreeEntries();
  return 0;
}
