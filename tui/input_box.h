// A one-line question in the message box's colours and frame: a prompt and an input
// field, for a short text typed in by the user.
#pragma once

#include <string_view>

#include "tui/text.h"

namespace tui {

// Opens the box centred on (CentreRow, CentreCol), with Prompt and a field of Length
// characters, and waits: code page 437 characters 32 to 255 are typed in while the
// field has room, Backspace deletes the last one, Enter answers true with the typed
// text in Typed, Esc answers false. The mouse and every other key do nothing. The
// screen, CurrentAttr and the hidden text cursor are as before when it returns.
bool InputBox(int centreRow, int centreCol, std::string_view prompt, int length, Text& typed);

}  // namespace tui
