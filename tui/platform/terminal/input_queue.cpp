/*
 * Splits events into two first-in, first-out queues, and merges a new mouse report only into the
 * newest one, so the order of reports holds.
 */
#include "tui/platform/terminal/input_queue.h"

#include "tui/platform/mouse_registers.h"

namespace tui::platform {

namespace {

bool SameCellAndButtons(const InputEvent& a, const InputEvent& b) {
  return a.Row == b.Row && a.Col == b.Col && a.Buttons == b.Buttons;
}

}  // namespace

void InputQueue::Add(const InputEvent& event) {
  if (event.Type == InputEvent::Kind::Key) {
    // Room for two bytes is asked even for a plain character, so a 0 never goes in without its
    // scan code; with 4095 bytes held, either kind is dropped.
    if (keys_.size() + 2 > KeyLimit) return;
    keys_.push_back(event.Ch);
    if (event.Ch == 0) keys_.push_back(event.Scan);
  } else if (!mouse_.empty() && mouse_.back().Buttons == event.Buttons && mouse_.back().Wheel == 0 &&
             event.Wheel == 0) {
    // Only the latest cell of a move or drag stays.
    mouse_.back() = event;
  } else if (!mouse_.empty() && event.Wheel != 0 && SameCellAndButtons(mouse_.back(), event) &&
             mouse_.back().Wheel != 0) {
    mouse_.back().Wheel = static_cast<std::int8_t>(AddWheelNotches(mouse_.back().Wheel, event.Wheel));
  } else if (mouse_.size() < MouseLimit) {
    mouse_.push_back(event);
  }
}

std::uint8_t InputQueue::TakeKey() {
  const std::uint8_t byte = keys_.front();
  keys_.pop_front();
  return byte;
}

std::optional<InputEvent> InputQueue::TakeMouse() {
  if (mouse_.empty()) return std::nullopt;
  const InputEvent event = mouse_.front();
  mouse_.pop_front();
  return event;
}

}  // namespace tui::platform
