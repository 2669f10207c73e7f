// dialshift: re-orders the entries of a Telix dialing directory, TELIX.FON in the
// current directory or the directory or file the command line names.
#include <memory>
#include <new>

#include "editor/command_line.h"
#include "editor/program.h"
#include "tui/host.h"
#include "tui/platform/batch.h"
#include "tui/platform/platform.h"

int main(int argc, char** argv) {
  // Before any file is opened: no file may be given a standard stream's descriptor.
  tui::platform::GuardStandardStreams();
  // The command line is read before any terminal is opened: the help, the version, a
  // mistake and the runs without a screen need none, and never touch one.
  tui::platform::Batch batch(argc, argv);
  tui::platform::UseHost(batch);
  std::unique_ptr<tui::platform::Platform> terminal;
  try {
    const editor::Invocation invocation = editor::ReadInvocation(tui::CommandWords());
    if (!editor::NeedsScreen(invocation)) editor::RunInvocation(invocation);
    terminal = tui::platform::OpenTerminal(argc, argv);
    tui::platform::UseHost(*terminal);
    editor::RunInvocation(invocation);
  } catch (const std::bad_alloc&) {
    tui::platform::Host().RunTimeError(tui::platform::DosHeapOverflow, "Runtime error 203: heap overflow");
  }
}
