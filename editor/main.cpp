// dialshift: re-orders the entries of the Telix dialing directory TELIX.FON in the
// current directory.
#include <new>
#include <stdexcept>

#include "editor/program.h"
#include "tui/platform/files.h"
#include "tui/platform/terminal.h"

int main(int argc, char** argv) {
  auto terminal = tui::platform::Terminal::Open(argc, argv);
  tui::platform::UseHost(*terminal);
  try {
    editor::RunProgram();
  } catch (const std::bad_alloc&) {
    tui::platform::Host().RunTimeError(tui::platform::DosHeapOverflow, "Runtime error 203: heap overflow");
  }
}
