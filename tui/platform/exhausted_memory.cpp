#include "tui/platform/exhausted_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

#include "tui/platform/files/files.h"
#include "tui/platform/terminal/signals.h"

namespace tui::platform {

namespace {

// Room for the exception and for the report that restores the terminal (its last
// frame and the sequences that give the screen back take about 16 kB at most). Only
// its first page is ever touched, so it costs address space, not memory; small, so
// that a start short of memory still gets it.
constexpr std::size_t ReserveSize = 32 * 1024;

// The handler of a failed allocation can only reach the reserve through here.
void* reserve = nullptr;

void OnExhaustedMemory() {
  if (reserve == nullptr) {
    GiveTerminalBackAtOnce();
    EndForExhaustedMemory();
  }
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

void SetAsideMemoryReserve() {
  reserve = std::malloc(ReserveSize);
  std::set_new_handler(OnExhaustedMemory);
}

void EndForExhaustedMemory() {
  constexpr std::string_view line = "Runtime error 203: heap overflow\n";
  static_assert(line.substr(0, line.size() - 1) == ExhaustedMemoryReport);
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
  _exit(DosHeapOverflow);
}

}  // namespace tui::platform
