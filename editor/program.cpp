/*
 * Carries out what the command line asks for and ends the process. Help, version, a usage error, a
 * list and a sort go without the full screen; only an edit runs the whole screen session.
 * RunProgram reads the words and hands the result to RunInvocation, which picks the path. The
 * session works on the shared Directory, ListView and MainBar, so they are set up before
 * RunMainLoop and given up after it.
 */
#include "editor/program.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "editor/batch_report.h"
#include "editor/batch_run.h"
#include "editor/commands.h"
#include "editor/directory_file.h"
#include "editor/entry_list.h"
#include "editor/finish.h"
#include "editor/main_screen.h"
#include "editor/usage.h"
#include "tui/globals.h"
#include "tui/host.h"
#include "tui/markup.h"
#include "tui/mouse.h"
#include "tui/screen.h"
#include "tui/text.h"

namespace editor {

namespace {

// Exit code 0 means the text was written; a failed write is reported and ends with 1, so a script
// can tell the two apart.
[[noreturn]] void PrintAndExit(std::string_view text) {
  if (!tui::WriteStandardOutput(text)) {
    ReportProblem("could not write to standard output");
    tui::ExitProgram(1);
  }
  tui::ExitProgram(0);
}

[[noreturn]] void RunFullScreen(const Invocation& invocation) {
  // The kit's own start-up steps come first.
  tui::DetectVideo();
  tui::StartKit();

  tui::SetTextMode80x25();
  const std::string& switches = invocation.Switches;
  // A monochrome adapter stays in mode 7 whatever is asked for.
  ChooseScheme(tui::MonochromeDisplay() || HasSwitch(switches, "/MONO"));
  tui::SoundOn = !HasSwitch(switches, "/NS");
  tui::Mouse.Init(!HasSwitch(switches, "/NM"));
  tui::Mouse.SetPosition(1, 1);
  tui::Mouse.Show();
  DirectoryPath = DirectoryFileFor(invocation);
  tui::HideCursor();
  DrawMainFrame();
  LoadDirectory();

  // A directory shorter than a page gets only as many rows as it has entries: 5 entries on a
  // longer page give 5.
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

  // Done is called on the live object, so the bar is destroyed only after it.
  MainBar->Done();
  MainBar.reset();
  tui::Mouse.Hide();
  tui::ShowCursor();
  FreeEntries();
  SayFarewell();
  Finish(0);
}

}  // namespace

void SayFarewell() {
  tui::FarewellWipe("Thanks for using the Dialshift from Quillbyte!");
  tui::CurrentAttr = 7;
}

bool NeedsScreen(const Invocation& invocation) { return invocation.What == Action::Edit; }

void RunInvocation(const Invocation& invocation) {
  // The cases without a break rely on calls that do not return: if ListEntries came back, a list
  // would run on into SortAndSave.
  switch (invocation.What) {
    case Action::Help:
      PrintAndExit(UsageText());
    case Action::Version:
      PrintAndExit(VersionText());
    case Action::UsageError:
      ReportProblem(invocation.Problem + " (try 'dialshift --help')");
      tui::ExitProgram(UsageErrorCode);
    case Action::List:
      ListEntries(invocation);
    case Action::Sort:
      SortAndSave(invocation);
    case Action::Edit:
      break;
  }
  RunFullScreen(invocation);
}

void RunProgram() { RunInvocation(ReadInvocation(tui::CommandWords())); }

}  // namespace editor
