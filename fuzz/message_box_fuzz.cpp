// The message box for the texts the system can pass: up to three lines and up to ten
// choices that fit the screen. Whatever the texts, the box and its shadow stay on the
// screen, Esc closes it with 0, and the screen is as it was afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/headless_kit.h"
#include "tui/globals.h"
#include "tui/message_box.h"
#include "tui/screen.h"

namespace {

// Printable CP437 text without the separator, from the fuzzer's bytes.
std::string Piece(const std::uint8_t*& data, std::size_t& size, std::size_t maxLength) {
  std::string piece;
  if (size == 0) return piece;
  std::size_t length = data[0] % (maxLength + 1);
  ++data;
  --size;
  while (length-- > 0 && size > 0) {
    char c = static_cast<char>(*data++);
    --size;
    if (c == ';' || static_cast<unsigned char>(c) < 32) c = 'x';
    piece.push_back(c);
  }
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  auto& host = HeadlessKit();
  const int lines = 1 + data[0] % 3;
  const int choices = 1 + data[1] % tui::MaxChoices;
  data += 2;
  size -= 2;
  std::string text;
  for (int i = 0; i < lines; ++i) text += (i ? ";" : "") + Piece(data, size, 72);
  // The buttons must fit the box too: at most 74 columns of labels and gaps.
  const std::size_t perChoice = (74 / static_cast<std::size_t>(choices)) - 3;
  std::string choiceText;
  for (int i = 0; i < choices; ++i) {
    std::string piece = Piece(data, size, perChoice > 2 ? perChoice - 2 : 0);
    if (i) choiceText += ";";
    choiceText += piece;
  }
  tui::SoundOn = false;
  // Each row its own letter, set straight into the cells: the setting up costs the
  // fuzzer no time of the box's own.
  auto& cells = host.Screen().Cells();
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = {static_cast<std::uint8_t>('A' + i / 80), 0x1F};
  const auto before = host.Screen().Cells();
  const auto attrBefore = tui::CurrentAttr;
  host.PushChar(27);
  if (tui::MessageBox(text, choiceText) != 0) std::abort();
  if (host.Screen().Cells() != before || tui::CurrentAttr != attrBefore) std::abort();
  return 0;
}
