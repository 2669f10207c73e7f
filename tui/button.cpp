/*
 * Draws labelled buttons in text cells and lets a bar offer them as a modal choice by key or
 * mouse. Run waits for an event, moves the highlight on arrows and Tab, then passes the event to
 * HandleEvent, which sets Result and ends the loop when a button is pressed. Draw sets Shown and
 * Erase clears it; HitTest, the stepping and the hot-key search pass over a button without it.
 */
#include "tui/button.h"

#include "tui/globals.h"
#include "tui/mouse.h"
#include "tui/pointer_hidden.h"
#include "tui/screen.h"
#include "tui/speaker.h"

namespace tui {

namespace {

constexpr char ShadowRight = '\xDC';   // lower half block beside the label
constexpr char ShadowBelow = '\xDF';   // upper half blocks under it
constexpr unsigned FlashMs = 60;

// Only a to z change; code page 437 letters above 127 come back as they are.
char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

Text VisibleText(std::string_view label) { return ReplaceAll(label, "~", ""); }

}  // namespace

// --- Button ------------------------------------------------------------------

void Button::Init(int row, int col, std::string_view label) {
  Row = static_cast<std::int16_t>(row);
  Col = static_cast<std::int16_t>(col);
  Label = CutText(label);
  Width = static_cast<std::int16_t>(VisibleText(Label).size());
  // With "Sa~ve" the tilde is at index 2, Width is 4 and the hot key is "V". A tilde at the very
  // end marks nothing.
  const auto tilde = Label.find('~');
  if (tilde != Text::npos && tilde + 1 < Label.size()) {
    SetHotKey(Label.substr(tilde + 1, 1));
  } else {
    HotKey.clear();
  }
  NormalAttr = 0x2F;
  SelectAttr = 0x70;
  HotColor = 0x0C;
  // HotColor must be set before this, since SetColor mixes it into HotAttr: 0x2F gives 0x2C.
  SetColor(NormalAttr);
  Shown = false;
  Enabled = true;
  Pressed = false;
}

void Button::Draw() {
  PointerHidden hidden;
  WriteAt(Row, Col, Attr, VisibleText(Label));
  // The hot letter stands where its "~" stands in the label: nothing before the
  // first "~" is left out of the visible text.
  const auto tilde = Label.find('~');
  if (tilde != Text::npos && tilde + 1 < Label.size() && Enabled)
    WriteAt(Row, Col + static_cast<int>(tilde), HotAttr, Label.substr(tilde + 1, 1));
  // The shadow is black on the background of the screen the button stands on.
  const auto shadowAttr = static_cast<std::uint8_t>(CurrentAttr & 0xF0);
  WriteAt(Row, Col + Width, shadowAttr, std::string_view(&ShadowRight, 1));
  WriteAt(Row + 1, Col + 1, shadowAttr, RepeatChar(ShadowBelow, Width));
  Shown = true;
}

void Button::Erase() {
  PointerHidden hidden;
  // One cell more than the label takes in the side shadow and the end of the lower one: with Col
  // 10 and Width 6, both rows are blanked from column 10 to 16.
  const Text blanks = RepeatChar(' ', Width + 1);
  WriteAt(Row, Col, CurrentAttr, blanks);
  WriteAt(Row + 1, Col, CurrentAttr, blanks);
  Shown = false;
}

void Button::DrawPressed() {
  Erase();
  {
    PointerHidden hidden;
    // One column to the right the label covers the side shadow's cell, still inside the area Erase
    // blanks, so Release leaves no trace of it.
    WriteAt(Row, Col + 1, Attr, VisibleText(Label));
  }
  Pressed = true;
  // Erase has just cleared Shown; left so, HitTest would answer false and TrackClick would release
  // the button on its next pass.
  Shown = true;
}

void Button::Release() {
  Erase();
  Draw();
  Pressed = false;
}

void Button::Flash() {
  DrawPressed();
  Delay(FlashMs);
  Release();
}

bool Button::HitTest() {
  // The shadow does not count: with Col 10 and Width 6 the columns are 10 to 15.
  return Mouse.Row == Row && Mouse.Column >= Col && Mouse.Column <= Col + Width - 1 && Shown &&
         Enabled;
}

bool Button::TrackClick() {
  if (!Mouse.Present || !HitTest()) return false;
  DrawPressed();
  while (Mouse.ButtonsHeld() != 0) {
    const bool over = HitTest();
    if (over && !Pressed) {
      DrawPressed();
    } else if (!over && Pressed) {
      Release();
    }
    // Refreshes the pointer position that the next pass and the final HitTest compare with the
    // label.
    Mouse.Poll();
  }
  Release();
  return HitTest();
}

void Button::SetColor(std::uint8_t attr) {
  Attr = attr;
  HotAttr = static_cast<std::uint8_t>((attr & 0xF0) | HotColor);
}

void Button::SetLabel(std::string_view label) {
  // Width and HotKey stay as constructed: the new label has the same visible width.
  const bool shown = Shown;
  if (shown) {
    Erase();
    Shown = true;
  }
  Label = CutText(label);
  if (shown) Draw();
}

void Button::Select() {
  SetColor(SelectAttr);
  Draw();
}

void Button::Unselect() {
  SetColor(NormalAttr);
  Draw();
}

void Button::SetHotKey(std::string_view s) {
  // Two characters leave room for an extended key, NUL and its scan code; upper-casing does not
  // touch the NUL.
  HotKey = Text(s.substr(0, std::min<std::size_t>(s.size(), 2)));
  if (!HotKey.empty()) HotKey[0] = UpperLetter(HotKey[0]);
}

// --- ButtonBar ---------------------------------------------------------------

void ButtonBar::Init() {
  owned_.clear();
  First = nullptr;
  Last = nullptr;
  Current = nullptr;
  Result = 0;
}

void ButtonBar::AddButton(int row, int col, std::string_view label) {
  owned_.push_back(std::make_unique<Button>(row, col, label));
  // The list's plain pointers stay valid as owned_ grows, because the vector moves the unique_ptrs
  // and not the buttons.
  Button* button = owned_.back().get();
  button->Prev = Last;
  button->Next = nullptr;
  if (Last != nullptr) Last->Next = button;
  if (First == nullptr) First = button;
  Last = button;
  button->Draw();
  Current = First;
}

void ButtonBar::Done() {
  // The buttons stay on the screen; callers restore it from a snapshot.
  First = nullptr;
  Last = nullptr;
  Current = nullptr;
  // Destroys the buttons, so pointers to them held elsewhere end here too; Result keeps its value.
  owned_.clear();
}

Button* ButtonBar::NthButton(int n) const {
  Button* button = First;
  for (int k = 2; k <= n && button != nullptr; ++k) button = button->Next;
  return button;
}

std::int16_t ButtonBar::NumberOf(const Button* button) const {
  std::int16_t n = 1;
  for (const Button* b = First; b != nullptr; b = b->Next, ++n)
    if (b == button) return n;
  return 0;
}

void ButtonBar::SelectNext() {
  if (Current == nullptr) return;
  Button* const start = Current;
  Current->Unselect();
  // One round at most: with no selectable button the selection stays where it was.
  do {
    Current = Current->Next != nullptr ? Current->Next : First;
  } while (Current != start && !(Current->Shown && Current->Enabled));
  Current->Select();
}

void ButtonBar::SelectPrev() {
  if (Current == nullptr) return;
  Button* const start = Current;
  Current->Unselect();
  do {
    Current = Current->Prev != nullptr ? Current->Prev : Last;
  } while (Current != start && !(Current->Shown && Current->Enabled));
  Current->Select();
}

// Unlike the stepping, takes a button even if it is hidden or disabled, and Select draws it. A
// number past the end leaves the selection alone.
bool ButtonBar::SelectNumber(int n) {
  Button* button = NthButton(n);
  if (button == nullptr) return false;
  if (Current != nullptr) Current->Unselect();
  Current = button;
  Current->Select();
  return true;
}

void ButtonBar::FindHotKey(KeyCode& key) {
  if (key.empty()) return;
  const Text letter(1, UpperLetter(key[0]));
  for (Button* b = First; b != nullptr; b = b->Next) {
    // A button without a hot letter is never chosen by a key.
    if (!b->Shown || !b->Enabled || b->HotKey.empty()) continue;
    if (key == b->HotKey || letter == b->HotKey) {
      if (Current != nullptr) Current->Unselect();
      Current = b;
      // The blank makes HandleEvent press the button just selected; the caller sees its key
      // changed as well.
      key.assign(1, ' ');
      Current->Select();
      return;
    }
  }
}

void ButtonBar::Relabel(int n, std::string_view label) {
  Button* button = NthButton(n);
  if (button == nullptr) return;
  button->SetLabel(label);  // redrawn in the colours it has, selected or not
}

bool ButtonBar::HandleEvent(KeyCode& key) {
  if (Mouse.ButtonDown) {
    std::int16_t n = 1;
    for (Button* b = First; b != nullptr; b = b->Next, ++n) {
      if (!b->HitTest()) continue;
      if (Current != nullptr) Current->Unselect();
      b->Select();
      const bool chosen = b->TrackClick();
      // The selection stays on the clicked button even when the mouse button was released off it
      // and nothing is chosen.
      Current = b;
      if (chosen) Result = n;
      return chosen;
    }
    return false;
  }
  FindHotKey(key);
  if ((key == " " || key == "\r") && Current != nullptr) {
    const std::int16_t n = NumberOf(Current);
    Current->Flash();
    Result = n;
    return true;
  }
  return false;
}

void ButtonBar::Run() {
  LastKey = 0;
  if (Current != nullptr) Current->Select();
  Result = 0;
  KeyCode key;
  for (;;) {
    ReadKeyCode(key);
    if (!Mouse.ButtonDown) {
      if (key.size() == 2 && key[0] == '\0') {
        const auto code = static_cast<std::uint8_t>(key[1]);
        if (code == scan::Right || code == scan::Down) SelectNext();
        if (code == scan::Left || code == scan::Up || code == scan::ShiftTab) SelectPrev();
      }
      if (!key.empty() && key[0] == '\t') SelectNext();
    }
    // Esc ends the loop; an extended key whose scan code is 27 (Alt+]) leaves LastKey
    // at 27 too, but is no Esc.
    if (LastKey == 27 && key == KeyCode(1, '\x1b')) break;
    // After a turn of the wheel the key is empty and ButtonDown false, so this answers false and
    // the loop waits again.
    if (HandleEvent(key)) break;
  }
}

}  // namespace tui
