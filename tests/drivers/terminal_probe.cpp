// A small program over the terminal platform for the pseudo-terminal tests.
//
//   terminal_probe keys     shows what it reads; keys act:
//                           q Exit(3), r return from main, e RunTimeError(101, ...),
//                           m mouse driver reset, c crash (SIGSEGV), w Exit(3) after
//                           a second's Delay (keys typed meanwhile are never read)
//   terminal_probe finish N the kit draws a screen, then Finish(N)
//
// Row 1: "PROBE READY", the video mode and the command tail. Row 2: the key bytes
// read. Row 3: the mouse driver's reset answer. Row 4: the last mouse state.
#include <csignal>
#include <cstdlib>
#include <string>

#include "editor/finish.h"
#include "tui/globals.h"
#include "tui/platform/terminal/terminal.h"
#include "tui/screen.h"

namespace {

using tui::platform::Host;
using tui::platform::MouseRegisters;

void Show(int row, const std::string& text) {
  auto& screen = Host().Screen();
  for (int col = 1; col <= 80; ++col) {
    const std::size_t i = static_cast<std::size_t>(col - 1);
    screen.At(row, col) = {static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '), 0x1F};
  }
}

int RunKeys() {
  auto& host = Host();
  Show(1, "PROBE READY video " + std::to_string(host.VideoMode()) + " tail[" + host.CommandTail() + "]");
  host.SetCursorShape(20, 0);
  std::string keys = "KEYS";
  bool mouse = false;
  std::uint16_t lastButtons = 0xFFFF;
  int presses = 0;
  for (;;) {
    if (host.KeyWaiting()) {
      const std::uint8_t key = host.ReadKey();
      keys += ' ' + std::to_string(key);
      Show(2, keys);
      switch (key) {
        case 'q': host.Exit(3); break;
        case 'r': return 0;
        // A report that names a path with control characters in it.
        case 'e': host.RunTimeError(101, "Runtime error 101 writing /tmp/\x1b]0;x\x07.FON"); break;
        case 'c': std::raise(SIGSEGV); break;
        case 'w':
          host.Delay(1000);
          host.Exit(3);
          break;
        case 'm': {
          const MouseRegisters reset = host.CallMouseDriver(MouseRegisters{0, 0, 0, 0});
          mouse = reset.AX != 0;
          Show(3, "MOUSE " + std::to_string(reset.AX) + " " + std::to_string(reset.BX));
          host.SetCursorShape(6, 7);
          host.PlaceCursor(10, 20);
          break;
        }
        default: break;
      }
    } else if (mouse) {
      const MouseRegisters state = host.CallMouseDriver(MouseRegisters{3, 0, 0, 0});
      if (state.BX != lastButtons) {
        if (lastButtons == 0 && state.BX != 0) ++presses;
        lastButtons = state.BX;
        Show(4, "BTN " + std::to_string(state.BX) + " ROW " + std::to_string(state.DX / 8 + 1) + " COL " +
                    std::to_string(state.CX / 8 + 1) + " PRESSES " + std::to_string(presses));
      }
    }
  }
}

int RunFinish(int code) {
  tui::DetectVideo();
  tui::StartKit();
  tui::CurrentAttr = 0x1F;
  tui::ClearScreen();
  tui::WriteAt(1, 1, 0x1F, "PROBE FINISH");
  tui::HideCursor();
  Host().Delay(1);  // shown before the end
  editor::Finish(code);
}

}  // namespace

int main(int argc, char** argv) {
  auto term = tui::platform::Terminal::Open(argc, argv);
  tui::platform::UseHost(*term);
  const std::string mode = argc > 1 ? argv[1] : "keys";
  if (mode == "finish") return RunFinish(argc > 2 ? std::atoi(argv[2]) : 0);
  return RunKeys();
}
