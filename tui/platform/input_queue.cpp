/*
 * Keeps input until it is taken: keys as single bytes, mouse events whole, in two separate queues.
 */
#include "tui/platform/input_queue.h"

namespace tui::platform {

void InputQueue::Add(const InputEvent& event) {
  if (event.Type == InputEvent::Kind::Key) {
    // Room for two bytes is required even of a one-byte key, so a 0 never goes in without its scan
    // code.
    if (keys_.size() + 2 > KeyLimit) return;
    keys_.push_back(event.Ch);
    if (event.Ch == 0) keys_.push_back(event.Scan);
  } else if (!mouse_.empty() && mouse_.back().Buttons == event.Buttons) {
    mouse_.back() = event;
  } else if (mouse_.size() < MouseLimit) {
    mouse_.push_back(event);
  }
}

std::uint8_t InputQueue::TakeKey() {
  // The caller makes sure a byte is queued.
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
