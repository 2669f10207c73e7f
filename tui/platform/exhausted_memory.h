// Exhausted memory ends the program with the run time's report (203) wherever it
// comes, the terminal given back, even at a start so short of memory that the run
// time could not set aside its own room for exceptions (then the bad_alloc itself
// cannot be allocated, and the program would abort).
//
// A reserve is set aside first of all. The first allocation that fails gives it
// back to the heap and throws std::bad_alloc, which can then be allocated and caught,
// and the report made where it is caught can restore the terminal; one that fails
// after that ends the program at once: the terminal given back as a crash gives it
// back, the report written as it stands.
#pragma once

#include <string_view>

namespace tui::platform {

inline constexpr std::string_view ExhaustedMemoryReport = "Runtime error 203: heap overflow";

// Sets the reserve aside and makes failed allocations follow the rule above. Called
// once, by the program's entry, before anything else allocates.
void SetAsideMemoryReserve();
// Writes the report to standard error and ends the program with exit code 203,
// without allocating: for a failure before any platform is in use.
[[noreturn]] void EndForExhaustedMemory();

}  // namespace tui::platform
