/*
 * Records each row change the model reports as a small reversible RowChange and gathers changes
 * into named steps between BeginStep and EndStep. Finished steps go on an undo deque capped at
 * kMaxSteps, with a redo deque beside it. Undo and Redo pop a step and flip every change on the
 * model; a flip turns each change into its own inverse, so the same object moves to the other
 * deque. replaying_ is set during the flips so the model's reports of them are not recorded again.
 * Within an open step, Record merges adjoining additions and chained moves, so a long import or a
 * drag stays one compact change.
 */
#include "filelist/list_history.h"

#include <QPersistentModelIndex>
#include <algorithm>
#include <utility>

#include "filelist/file_list_model.h"

namespace weftline {

namespace {

// Combines several lambdas into one visitor for std::visit.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Lets Overloaded{...} deduce its lambda types.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The name of a step made of `change` alone.
QString NameOf(const RowChange& change) {
  return std::visit(Overloaded{
                        [](const RowsChange& c) {
                          return c.present ? QStringLiteral("Add") : QStringLiteral("Remove");
                        },
                        [](const MoveChange&) { return QStringLiteral("Move"); },
                        [](const OrderChange&) { return QStringLiteral("Reorder"); },
                        [](const TextChange&) { return QStringLiteral("Change"); },
                    },
                    change);
}

// Joins `change` into `last` when together they are one change: rows added right after rows
// added before (an import hands its rows over in many pieces), or a row moved on from where it
// was moved to (a drag passes row after row).
bool Merge(RowChange& last, RowChange& change) {
  if (auto* added = std::get_if<RowsChange>(&change)) {
    auto* before = std::get_if<RowsChange>(&last);
    // Only a one-run addition merges, and only onto an addition whose rows are still present.
    if (!before || !before->present || !added->present || added->runs.size() != 1) return false;
    RowRun& end = before->runs.back();
    // Example: a last run {10, 5} ends at 15; an added run starting at 15 with count 3 makes it
    // {10, 8}, while one starting at 14 stays separate.
    if (added->runs.front().first != end.first + end.count) return false;
    end.count += added->runs.front().count;
    return true;
  }
  if (auto* moved = std::get_if<MoveChange>(&change)) {
    auto* before = std::get_if<MoveChange>(&last);
    // Example: a move 3→4 followed by 4→5 becomes a single move 3→5.
    if (!before || before->to != moved->from) return false;
    before->to = moved->to;
    return true;
  }
  return false;
}

bool IsNothing(const RowChange& change) {
  const auto* move = std::get_if<MoveChange>(&change);
  // A chain of moves that brought the row back to its starting place leaves from == to, which
  // Record drops.
  return move && move->from == move->to;
}

std::size_t BytesOf(const std::string& text) {
  // Short texts live inside the string itself.
  return sizeof(std::string) + (text.capacity() > 15 ? text.capacity() : 0);
}

std::size_t BytesOf(const RowChange& change) {
  return std::visit(
      Overloaded{
          [](const RowsChange& c) {
            std::size_t bytes = sizeof c + c.runs.capacity() * sizeof(RowRun);
            for (const std::string& text : c.texts) bytes += BytesOf(text);
            // Unused slots of the texts vector count as empty string objects.
            return bytes + (c.texts.capacity() - c.texts.size()) * sizeof(std::string);
          },
          [](const MoveChange& c) { return sizeof c; },
          [](const OrderChange& c) { return sizeof c + c.order.capacity() * sizeof(int); },
          [](const TextChange& c) { return sizeof c + BytesOf(c.text); },
      },
      change);
}

// The order that undoes `order`.
std::vector<int> Inverse(const std::vector<int>& order) {
  std::vector<int> inverse(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Example: order {2, 0, 1} gives inverse {1, 2, 0}; applying it to the reordered list restores
    // rows 0, 1, 2.
    inverse[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
  }
  return inverse;
}

}  // namespace

ListHistory::ListHistory(FileListModel& rows) : rows_(rows) {}

void ListHistory::BeginStep(const QString& name) {
  // A nested BeginStep only deepens the count, so the outermost name is the one kept.
  if (depth_++ > 0) return;
  open_ = StepData{name, {}};
  // Emitted because CanUndo and CanRedo turn false while a step is open.
  emit changed();
}

void ListHistory::EndStep() {
  // An EndStep without a matching BeginStep does nothing.
  if (depth_ == 0 || --depth_ > 0) return;
  StepData step = std::exchange(open_, StepData{});
  if (!step.changes.empty()) {
    Push(std::move(step));
  } else {
    // Still emitted, because Undo and Redo become possible again once the step ends.
    emit changed();
  }
}

void ListHistory::Record(RowChange change) {
  if (replaying_) return;
  // A new change makes the steps taken back impossible to make again.
  const bool had_redo = !redo_.empty();
  // Redo is cleared even inside a step, as soon as its first change arrives.
  redo_.clear();
  if (depth_ == 0) {
    const QString name = NameOf(change);
    std::vector<RowChange> changes;
    changes.push_back(std::move(change));
    Push(StepData{name, std::move(changes)});
    return;
  }
  // Only the step's last change can absorb the new one; a merge that leaves a move ending where it
  // began is removed.
  if (open_.changes.empty() || !Merge(open_.changes.back(), change)) {
    open_.changes.push_back(std::move(change));
  } else if (IsNothing(open_.changes.back())) {
    open_.changes.pop_back();
  }
  // Inside a step, changed is emitted here only when the redo steps vanished; the Push at EndStep
  // emits for the rest.
  if (had_redo) emit changed();
}

void ListHistory::Push(StepData step) {
  undo_.push_back(std::move(step));
  while (undo_.size() > kMaxSteps) undo_.pop_front();
  emit changed();
}

int ListHistory::Flip(RowChange& change) {
  return std::visit(Overloaded{
                        [&](RowsChange& c) {
                          if (c.present) {
                            c.texts = rows_.ExtractRuns(c.runs);
                            c.present = false;
                            // The removed rows leave nothing to show.
                            return 0;
                          }
                          rows_.InsertRuns(c.runs, std::exchange(c.texts, {}));
                          c.present = true;
                          // The first restored row's number, counted from 1.
                          return c.runs.front().first + 1;
                        },
                        [&](MoveChange& c) {
                          rows_.MoveOne(c.to, c.from);
                          std::swap(c.from, c.to);
                          // After the swap, `to` is the place where the row now sits.
                          return c.to + 1;
                        },
                        [&](OrderChange& c) {
                          if (c.reversed) {
                            // A reversal is its own inverse, so no order needs storing.
                            rows_.ApplyReverse();
                          } else {
                            // The order is replaced by its inverse so that the next flip undoes
                            // this one.
                            c.order = Inverse(c.order);
                            rows_.ApplyOrder(c.order);
                          }
                          return 0;
                        },
                        [&](TextChange& c) {
                          // ReplaceText hands back the text it replaced, which is kept for the
                          // next flip.
                          c.text = rows_.ReplaceText(c.row, std::move(c.text));
                          return c.row + 1;
                        },
                    },
                    change);
}

int ListHistory::Replay(std::deque<StepData>& from, std::deque<StepData>& to, bool backwards) {
  StepData step = std::move(from.back());
  from.pop_back();
  // The row to show follows the later changes of the step.
  QPersistentModelIndex shown;
  auto flip = [&](RowChange& change) {
    // A persistent index follows its row through the later flips; a later change that yields a row
    // replaces it.
    if (const int row = Flip(change)) shown = rows_.index(row - 1);
  };
  replaying_ = true;
  try {
    if (backwards) {
      // Backwards for undo, because each change's row numbers describe the list as the earlier
      // changes left it.
      std::for_each(step.changes.rbegin(), step.changes.rend(), flip);
    } else {
      std::for_each(step.changes.begin(), step.changes.end(), flip);
    }
  } catch (...) {
    // The list no longer matches the step (it cannot happen while every change is told): the
    // history is of no use any more.
    replaying_ = false;
    undo_.clear();
    redo_.clear();
    emit changed();
    throw;
  }
  replaying_ = false;
  to.push_back(std::move(step));
  emit changed();
  // The index is invalid when no change gave a row, or when a later change removed that row.
  return shown.isValid() ? shown.row() + 1 : 0;
}

// While a step is open CanUndo is false, so 0 comes back and nothing changes.
int ListHistory::Undo() { return CanUndo() ? Replay(undo_, redo_, true) : 0; }

int ListHistory::Redo() { return CanRedo() ? Replay(redo_, undo_, false) : 0; }

std::size_t ListHistory::HeldBytes() const {
  std::size_t bytes = 0;
  for (const auto* steps : {&undo_, &redo_}) {
    for (const StepData& step : *steps) {
      for (const RowChange& change : step.changes) bytes += BytesOf(change);
    }
  }
  // Changes of a step still open count as well.
  for (const RowChange& change : open_.changes) bytes += BytesOf(change);
  return bytes;
}

}  // namespace weftline
