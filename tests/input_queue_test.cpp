// The events waiting for the program: key bytes in order, bounded; mouse moves
// collapsed, presses and releases kept.
#include "tui/platform/terminal/input_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tui::platform::InputEvent;
using tui::platform::InputQueue;

TEST(InputQueue, KeysComeOutAsKeyboardBytesUpToTheLimit) {
  InputQueue queue;
  queue.Add(InputEvent::Char('a'));
  queue.Add(InputEvent::Extended(72));
  std::vector<int> bytes;
  while (queue.KeyWaiting()) bytes.push_back(queue.TakeKey());
  EXPECT_EQ(bytes, (std::vector<int>{'a', 0, 72}));

  for (std::size_t i = 0; i < InputQueue::KeyLimit; ++i) queue.Add(InputEvent::Extended(80));
  std::size_t kept = 0;
  while (queue.KeyWaiting()) kept += queue.TakeKey() == 0;
  EXPECT_EQ(kept, InputQueue::KeyLimit / 2) << "no extended key is cut in half";
}

TEST(InputQueue, MovesCollapseButAQuickClickStays) {
  InputQueue queue;
  queue.Add(InputEvent::MouseAt(1, 1, 0));
  queue.Add(InputEvent::MouseAt(2, 2, 0));
  queue.Add(InputEvent::MouseAt(3, 3, 1));  // press
  queue.Add(InputEvent::MouseAt(3, 3, 0));  // release in the same read
  queue.Add(InputEvent::MouseAt(4, 4, 0));
  std::vector<InputEvent> out;
  while (auto e = queue.TakeMouse()) out.push_back(*e);
  EXPECT_EQ(out, (std::vector<InputEvent>{InputEvent::MouseAt(2, 2, 0), InputEvent::MouseAt(3, 3, 1),
                                          InputEvent::MouseAt(4, 4, 0)}));
  EXPECT_FALSE(queue.KeyWaiting());
}

TEST(InputQueue, WheelNotchesAddUpOnOneCellAndAreNeverLostToAMove) {
  InputQueue queue;
  queue.Add(InputEvent::MouseAt(5, 5, 0));
  queue.Add(InputEvent::WheelAt(5, 5, 0, 1));   // a move before does not swallow it
  queue.Add(InputEvent::WheelAt(5, 5, 0, 1));   // the same cell: added up
  queue.Add(InputEvent::MouseAt(9, 9, 0));      // a move after is a report of its own
  queue.Add(InputEvent::WheelAt(9, 9, 0, -1));
  queue.Add(InputEvent::WheelAt(9, 10, 0, -1));  // another cell: another report
  for (int i = 0; i < 300; ++i) queue.Add(InputEvent::WheelAt(9, 10, 0, -1));
  std::vector<InputEvent> out;
  while (auto e = queue.TakeMouse()) out.push_back(*e);
  EXPECT_EQ(out, (std::vector<InputEvent>{InputEvent::MouseAt(5, 5, 0), InputEvent::WheelAt(5, 5, 0, 2),
                                          InputEvent::MouseAt(9, 9, 0), InputEvent::WheelAt(9, 9, 0, -1),
                                          InputEvent::WheelAt(9, 10, 0, -128)}))
      << "at most a signed byte of notches, as the driver's register holds";
}

}  // namespace
