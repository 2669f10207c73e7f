// The stop routine every planned end of the program passes through.
#pragma once

namespace editor {

// Leaves the console usable (attribute 7, pointer hidden, underline cursor, the
// screen cleared for a non-zero code) and ends the program with Code.
[[noreturn]] void Finish(int code);

}  // namespace editor
