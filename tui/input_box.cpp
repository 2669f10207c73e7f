#include "tui/input_box.h"

#include "tui/globals.h"
#include "tui/keyboard.h"
#include "tui/markup.h"
#include "tui/message_box.h"
#include "tui/mouse.h"
#include "tui/pointer_hidden.h"
#include "tui/screen.h"
#include "tui/screen_kept.h"

namespace tui {

namespace {

constexpr std::uint8_t FieldAttr = 0x0F;  // bright white on black
constexpr int Height = 3;                 // the frame and one line

// The text cursor shows where the next character goes while the box is up, and is
// hidden again however the box is left.
class CursorShown {
 public:
  CursorShown() { ShowCursor(); }
  ~CursorShown() { HideCursor(); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;
};

bool IsTypedCharacter(const KeyCode& key) {
  return key.size() == 1 && static_cast<std::uint8_t>(key[0]) >= ' ';
}

}  // namespace

bool InputBox(int centreRow, int centreCol, std::string_view prompt, int length, Text& typed) {
  ScreenKept kept;
  CurrentAttr = MessageTextAttr;
  // A blank, the prompt, a blank, the field and one more cell for the cursor after a
  // full field, inside the frame.
  const int width = static_cast<int>(prompt.size()) + length + 5;
  const int top = centreRow - Height / 2;
  const int left = centreCol - width / 2;
  const int row = top + 1;
  const int fieldCol = left + static_cast<int>(prompt.size()) + 3;
  {
    PointerHidden hidden;
    DrawBox(top, left, Height, width, MessageBoxAttr, MessageBoxAttr, BoxStyles[2], SoundOn, true, true);
    WriteAt(row, left + 2, MessageTextAttr, prompt);
  }

  CursorShown cursor;
  Text text;
  KeyCode key;
  for (;;) {
    {
      PointerHidden hidden;
      WriteAt(row, fieldCol, FieldAttr, PadRight(text, length, ' '));
    }
    GotoRowCol(row, fieldCol + static_cast<int>(text.size()));
    ReadKeyCode(key);
    if (Mouse.ButtonDown) {
      Mouse.WaitRelease();
      continue;
    }
    if (key == KeyCode(1, '\x1b')) return false;
    if (key == KeyCode(1, '\r')) {
      typed = text;
      return true;
    }
    if (key == KeyCode(1, '\b')) {
      if (!text.empty()) text.pop_back();
    } else if (IsTypedCharacter(key) && static_cast<int>(text.size()) < length) {
      text += key;
    }
  }
}

}  // namespace tui
