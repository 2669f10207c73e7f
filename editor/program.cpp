#include "editor/program.h"

#include <algorithm>
#include <string>

#include "editor/commands.h"
#include "editor/directory_file.h"
#include "editor/entry_list.h"
#include "editor/finish.h"
#include "editor/main_screen.h"
#include "tui/globals.h"
#include "tui/host.h"
#include "tui/markup.h"
#include "tui/mouse.h"
#include "tui/screen.h"
#include "tui/text.h"

namespace editor {

namespace {

// A switch counts when its text occurs anywhere in the upper-cased command tail.
bool HasSwitch(const std::string& commandLine, const char* name) {
  return commandLine.find(name) != std::string::npos;
}

}  // namespace

void SayFarewell() {
  tui::FarewellWipe("Thanks for using the Dialshift from Quillbyte!");
  tui::CurrentAttr = 7;
}

void RunProgram() {
  // The kit's own start-up steps come first.
  tui::DetectVideo();
  tui::StartKit();

  tui::SetTextMode80x25();
  const std::string commandLine = tui::CommandLine();
  // A monochrome adapter stays in mode 7 whatever is asked for.
  ChooseScheme(tui::MonochromeDisplay() || HasSwitch(commandLine, "/MONO"));
  tui::SoundOn = !HasSwitch(commandLine, "/NS");
  tui::Mouse.Init(!HasSwitch(commandLine, "/NM"));
  tui::Mouse.SetPosition(1, 1);
  tui::Mouse.Show();
  DirectoryPath = tui::FileServices().FullPath("TELIX.FON");
  tui::HideCursor();
  DrawMainFrame();
  LoadDirectory();

  ListView.VisibleRows = static_cast<std::int16_t>(std::min<int>(Directory.Count, PageRows));
  ListView.Carrying = false;
  ListView.CursorLine = 1;
  ListView.TopLine = 1;
  ListView.HighlightAttr = BarAttr;
  DrawPage(1);
  DrawEntryLine(BarAttr, 1);

  BuildMainBar();
  MainBar->Current->Select();

  RunMainLoop();

  MainBar->Done();
  MainBar.reset();
  tui::Mouse.Hide();
  tui::ShowCursor();
  FreeEntries();
  SayFarewell();
  Finish(0);
}

}  // namespace editor
