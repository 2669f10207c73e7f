// Any byte string from the terminal, in any split across reads, yields only
// well-formed key events, mouse states (a wheel report a single notch) and replies
// that answer something the program asks: at most
// one event per byte, nothing held once the Esc delay has passed, and never a crash
// or a hang.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tui/platform/terminal/input_parser.h"

using tui::platform::InputEvent;
using tui::platform::InputParser;

namespace {

void Check(const InputEvent& event) {
  if (event.Type == InputEvent::Kind::Key) {
    const bool character = event.Ch != 0 && event.Scan == 0;
    const bool extended = event.Ch == 0 && event.Scan != 0;
    if (!character && !extended) std::abort();
  } else if (event.Type == InputEvent::Kind::Reply) {
    if (event.Reply == InputEvent::Answer::None) std::abort();
  } else {
    if (event.Row < 1 || event.Row > 25 || event.Col < 1 || event.Col > 80) std::abort();
    if (event.Buttons > 7) std::abort();
    if (event.Wheel < -1 || event.Wheel > 1) std::abort();  // one report, one notch
  }
  if (event.Type != InputEvent::Kind::Mouse && event.Wheel != 0) std::abort();
  if (event.Type != InputEvent::Kind::Reply && event.Reply != InputEvent::Answer::None) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  InputParser parser(std::chrono::milliseconds(25));
  auto now = InputParser::Clock::time_point{} + std::chrono::hours(1);
  // The first byte says how the rest is cut into reads.
  const std::size_t chunk = 1 + data[0] % 16;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t events = 0;
  while (!rest.empty()) {
    const std::size_t n = std::min(chunk, rest.size());
    parser.Push(rest.substr(0, n), now);
    rest.remove_prefix(n);
    now += std::chrono::milliseconds(1 + n % 3);
    while (auto event = parser.Take(now)) {
      Check(*event);
      if (++events > size) std::abort();
    }
  }
  // Once the Esc delay has passed, everything held comes out or is swallowed.
  now += std::chrono::seconds(1);
  while (auto event = parser.Take(now)) {
    Check(*event);
    if (++events > size) std::abort();
  }
  if (parser.Pending()) std::abort();
  return 0;
}
