// dialshift: re-orders the entries of a Telix dialing directory, TELIX.FON in the
// current directory or the directory or file the command line names.
#include <memory>
#include <new>
#include <optional>

#include "editor/command_line.h"
#include "editor/program.h"
#include "tui/host.h"
#include "tui/platform/batch.h"
#include "tui/platform/exhausted_memory.h"
#include "tui/platform/platform.h"

int main(int argc, char** argv) {
  // Before anything allocates: from here on, exhausted memory ends with its report.
  tui::platform::SetAsideMemoryReserve();
  // Before any file is opened: no file may be given a standard stream's descriptor.
  tui::platform::GuardStandardStreams();
  // The command line is read before any terminal is opened: the help, the version, a
  // mistake and the runs without a screen need none, and never touch one.
  std::optional<tui::platform::Batch> batch;
  std::unique_ptr<tui::platform::Platform> terminal;
  try {
    batch.emplace(argc, argv);
    tui::platform::UseHost(*batch);
    const editor::Invocation invocation = editor::ReadInvocation(tui::CommandWords());
    if (!editor::NeedsScreen(invocation)) editor::RunInvocation(invocation);
    terminal = tui::platform::OpenTerminal(argc, argv);
    tui::platform::UseHost(*terminal);
    editor::RunInvocation(invocation);
  } catch (const std::bad_alloc&) {
    // The platform in use gives the terminal back; before there is one, the report
    // goes out as it stands.
    if (batch) tui::platform::Host().RunTimeError(tui::platform::DosHeapOverflow, tui::platform::ExhaustedMemoryReport);
    tui::platform::EndForExhaustedMemory();
  }
}
