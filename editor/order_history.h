// Undo and redo of the changes of the order. One step is one completed change: a
// carry from pick-up to drop (by keys or mouse, however many lines it moved) or a
// sort. A carry is kept as its move and a sort as the permutation of places it made,
// never as copies of the records: undo and redo exchange references, as every
// re-ordering does, and leave the records untouched.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/directory_file.h"

namespace editor {

struct OrderStep {
  // A carry: the place the entry was picked up at, and the place it was dropped at.
  // A sort: the cursor line before it, and after it (entry 1).
  std::int16_t From = 0;
  std::int16_t To = 0;
  // A sort only: SourceOf[i - 1] is the place, before the sort, of the entry the
  // sort put at place i. Empty for a carry.
  std::vector<std::uint16_t> SourceOf;
};

// The steps of the session, and the carry in progress. Nothing limits their number
// but memory: a carry takes the size of one OrderStep, a sort two bytes an entry more.
class OrderHistory {
 public:
  // A new change: the steps that could be redone are dropped.
  void Add(OrderStep step);
  // The step that Undo and Redo would take, or null at that end of the history;
  // StepBack and StepForward move past it.
  const OrderStep* NextToUndo() const;
  const OrderStep* NextToRedo() const;
  void StepBack();
  void StepForward();
  void DropRedoSteps();
  std::size_t Size() const { return steps_.size(); }

  // The carry in progress: where its entry was picked up, 0 when none is.
  int PickUpPlace = 0;

  void Clear();

 private:
  std::vector<OrderStep> steps_;
  std::size_t done_ = 0;  // steps_[0, done_) are done, the rest could be redone
};

extern OrderHistory History;

// An entry is picked up at the cursor line, by Enter or a mouse press.
void NoteCarryBegun();
// The carried entry is dropped at the cursor line: a step when it has moved.
void NoteCarryEnded();
// A sort has just made the present order out of Before (the table order as it was),
// with the cursor on CursorBefore: a step when the order changed.
void NoteSort(const std::vector<const DialEntry*>& before, int cursorBefore);

// Backspace or Alt+Backspace: the last step undone, the cursor on the entry that
// moved (for a sort, on the entry that was under the cursor). While an entry is
// carried, the carry is ended and the entry put back where it was picked up.
void UndoCommand();
// Ctrl+Y: the step undone last done again; nothing while an entry is carried.
void RedoCommand();

}  // namespace editor
