// The program's entry and exit: what the command line asks for, and for the full
// screen the start-up, the main loop and the shutdown.
#pragma once

#include "editor/command_line.h"

namespace editor {

// The exit code of a mistake on the command line.
inline constexpr int UsageErrorCode = 2;

// Whether what is asked needs the full screen (and so a terminal).
bool NeedsScreen(const Invocation& invocation);
// Runs what the command line asks for on the platform in use; ends through Finish
// or the host's exit.
[[noreturn]] void RunInvocation(const Invocation& invocation);
// Reads the command line from the platform in use and runs what it asks for.
[[noreturn]] void RunProgram();
void SayFarewell();

}  // namespace editor
