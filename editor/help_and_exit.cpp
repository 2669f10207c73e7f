#include "editor/help_and_exit.h"

#include <array>
#include <string_view>

#include "editor/directory_save.h"
#include "tui/button.h"
#include "tui/globals.h"
#include "tui/markup.h"
#include "tui/message_box.h"
#include "tui/mouse.h"
#include "tui/screen.h"
#include "tui/speaker.h"
#include "tui/text.h"

namespace editor {

namespace {

constexpr std::uint8_t HelpAttr = 0x6F;   // bright white on brown
constexpr std::uint8_t TitleAttr = 0x0E;  // yellow on black

struct HelpLine {
  int Row;
  std::string_view Markup;
};

// Rows 8, 13 and 17 stay empty. The "^g ... ^y" stretches are small pictures of the
// main screen's buttons, green with a red hot letter.
constexpr std::array<HelpLine, 12> HelpLines{{
    {5, "   ~CThe ~nENTER~C key will ~Wpick up ~Ca record and allow you to move it"},
    {6, "~Cthrough the list."},
    {7, "   ~CPressing ~nENTER~C a second time will ~Wdrop~C it into place."},
    {9, "   ~CYou can use the ~Ymouse~C to move records as well.  Pressing a"},
    {10, "~Ymouse ~Cbutton will ~Wpick up ~Cthe record.  Keep the button pressed and"},
    {11, "~Cmove the ~Ymouse ~Cup and down to move the record.  Releasing the"},
    {12, "~Ymouse ~Cbutton will ~Wdrop ~Cthe record into place."},
    {14, "   ~CThe ~R^g N~Wame ~C^y, ~R^g L~Wast On ~C^y, and ~R^g T~Wimes ~C^y buttons on the "
         "right of the"},
    {15, "~Cscreen allow you to sort the listing by ~WNAME~C, ~WLAST ON~C, and ~WTIMES"},
    {16, "~WCALLED ~Crespectively."},
    {18, "~CTo ~WSave ~Cwhat you have done, select the ~W^g E~Rx~Wit ~C^y button and then the"},
    {19, "~R^g S~Wave Changes ~C^y button."},
}};

void Tone(unsigned hertz, unsigned milliseconds) {
  tui::Sound(hertz);
  tui::Delay(milliseconds);
}

}  // namespace

void ShowHelp() {
  const std::uint8_t savedAttr = tui::CurrentAttr;
  // Each markup line starts in the box's colour, and the button's shadow takes it.
  tui::CurrentAttr = HelpAttr;
  tui::PushScreen();
  tui::Mouse.Hide();
  tui::DrawBox(2, 5, 22, 70, HelpAttr, HelpAttr, tui::BoxStyles[2], tui::SoundOn, true, true);
  tui::WriteAt(3, 7, TitleAttr, tui::Centre("Dialshift HELP", 66, ' '));
  for (const HelpLine& line : HelpLines) tui::WriteMarkup(line.Row, 7, line.Markup);
  tui::Mouse.Show();
  {
    tui::ButtonBar bar;
    bar.Init();
    bar.AddButton(21, 38, " ~Ok ");
    bar.Run();
    bar.Done();
  }
  tui::PopScreen();
  tui::CurrentAttr = savedAttr;
  // An Esc that closed the help must not end the program.
  tui::LastKey = 0;
}

void PlayCue(int cue) {
  if (!tui::SoundOn) return;
  switch (cue) {
    case CueRise:
      for (unsigned i = 1; i <= 100; ++i) Tone(i * 100, 1);
      break;
    case CueFall:
      for (unsigned i = 50; i >= 1; --i) Tone(i * 200, 1);
      break;
    case CueClick:
      Tone(100, 5);
      break;
    default:
      return;  // the speaker is not touched
  }
  tui::NoSound();
}

bool ConfirmExit() {
  const std::int16_t choice =
      tui::MessageBox("You are about to exit the Dialshift", "~Save Changes;~Quit without saving;~Abort");
  tui::LastKey = 27;
  switch (choice) {
    case 1:
      SaveDirectory();
      // The backup question and the copy inside the save may have changed it.
      tui::LastKey = 27;
      return true;
    case 2:
      return true;  // nothing is written
    default:
      tui::LastKey = 0;  // Abort or Esc: back to the list as it was
      return false;
  }
}

}  // namespace editor
