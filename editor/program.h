// The program's entry and exit: start-up, the main loop, and the shutdown.
#pragma once

namespace editor {

// Runs the whole program on the platform in use; ends through Finish.
[[noreturn]] void RunProgram();
void SayFarewell();

}  // namespace editor
