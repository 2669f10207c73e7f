#include "editor/order_history.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "editor/commands.h"
#include "editor/entry_list.h"
#include "editor/help_and_exit.h"

namespace editor {

OrderHistory History;

void OrderHistory::Add(OrderStep step) {
  DropRedoSteps();
  steps_.push_back(std::move(step));
  done_ = steps_.size();
}

const OrderStep* OrderHistory::NextToUndo() const { return done_ > 0 ? &steps_[done_ - 1] : nullptr; }

const OrderStep* OrderHistory::NextToRedo() const {
  return done_ < steps_.size() ? &steps_[done_] : nullptr;
}

void OrderHistory::StepBack() {
  if (done_ > 0) --done_;
}

void OrderHistory::StepForward() {
  if (done_ < steps_.size()) ++done_;
}

void OrderHistory::DropRedoSteps() { steps_.resize(done_); }

void OrderHistory::Clear() {
  steps_.clear();
  done_ = 0;
  PickUpPlace = 0;
}

namespace {

// Puts at every place I the entry now at place SourceOf[I - 1], by exchanges along
// the permutation's cycles: each exchange puts one entry in its final place.
void Rearrange(const std::vector<std::uint16_t>& sourceOf) {
  const int count = static_cast<int>(sourceOf.size());
  std::vector<bool> placed(static_cast<std::size_t>(count) + 1);
  const auto source = [&sourceOf](int place) { return static_cast<int>(sourceOf[static_cast<std::size_t>(place - 1)]); };
  for (int start = 1; start <= count; ++start) {
    if (placed[static_cast<std::size_t>(start)]) continue;
    placed[static_cast<std::size_t>(start)] = true;
    for (int place = start; source(place) != start; place = source(place)) {
      SwapEntries(place, source(place));
      placed[static_cast<std::size_t>(source(place))] = true;
    }
  }
}

// The permutation that takes a sort back: the entry at place I goes back to SourceOf[I - 1].
std::vector<std::uint16_t> Inverse(const std::vector<std::uint16_t>& sourceOf) {
  std::vector<std::uint16_t> inverse(sourceOf.size());
  for (std::size_t i = 0; i < sourceOf.size(); ++i) inverse[sourceOf[i] - 1u] = static_cast<std::uint16_t>(i + 1);
  return inverse;
}

void SetCursorOnEntry(int place) {
  PlayCue(CueClick);
  ListView.Carrying = false;
  ListView.HighlightAttr = BarAttr;
  GoToLine(place);
  RedrawPageAndCursor();
}

// Undo while carrying: the carry is the step, and it is taken back whole.
void PutCarriedEntryBack() {
  const int cursor = ListView.CursorLine;
  const int pickedUp = History.PickUpPlace != 0 ? History.PickUpPlace : cursor;
  History.PickUpPlace = 0;
  if (pickedUp != cursor) {
    MoveEntry(cursor, pickedUp);
    // The carry was a new change, now taken back: there is nothing to redo after it.
    History.DropRedoSteps();
  }
  SetCursorOnEntry(pickedUp);
}

}  // namespace

void NoteCarryBegun() { History.PickUpPlace = ListView.CursorLine; }

void NoteCarryEnded() {
  const int from = History.PickUpPlace;
  const int to = ListView.CursorLine;
  History.PickUpPlace = 0;
  if (from != 0 && from != to)
    History.Add(OrderStep{static_cast<std::int16_t>(from), static_cast<std::int16_t>(to), {}});
}

void NoteSort(const std::vector<const DialEntry*>& before, int cursorBefore) {
  // Each record's place before the sort, looked up by its address.
  using Placed = std::pair<const DialEntry*, std::uint16_t>;
  const auto byAddress = [](const Placed& a, const Placed& b) { return std::less<>()(a.first, b.first); };
  std::vector<Placed> placeOf;
  placeOf.reserve(before.size());
  for (std::size_t i = 0; i < before.size(); ++i) placeOf.emplace_back(before[i], static_cast<std::uint16_t>(i + 1));
  std::sort(placeOf.begin(), placeOf.end(), byAddress);

  OrderStep step{static_cast<std::int16_t>(cursorBefore), 1, {}};
  step.SourceOf.reserve(before.size());
  bool changed = false;
  const std::vector<const DialEntry*> after = TableOrder();
  for (std::size_t i = 0; i < after.size(); ++i) {
    const auto found = std::lower_bound(placeOf.begin(), placeOf.end(), Placed{after[i], 0}, byAddress);
    step.SourceOf.push_back(found->second);
    changed = changed || found->second != i + 1;
  }
  if (changed) History.Add(std::move(step));
}

void UndoCommand() {
  if (ListView.Carrying) {
    PutCarriedEntryBack();
    return;
  }
  const OrderStep* step = History.NextToUndo();
  if (step == nullptr) return;
  if (step->SourceOf.empty()) {
    MoveEntry(step->To, step->From);
  } else {
    Rearrange(Inverse(step->SourceOf));
  }
  const int cursor = step->From;
  History.StepBack();
  SetCursorOnEntry(cursor);
}

void RedoCommand() {
  if (ListView.Carrying) return;
  const OrderStep* step = History.NextToRedo();
  if (step == nullptr) return;
  if (step->SourceOf.empty()) {
    MoveEntry(step->From, step->To);
  } else {
    Rearrange(step->SourceOf);
  }
  const int cursor = step->To;
  History.StepForward();
  SetCursorOnEntry(cursor);
}

}  // namespace editor
