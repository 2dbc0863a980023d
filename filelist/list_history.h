#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <deque>
#include <string>
#include <variant>
#include <vector>

namespace weftline {

class FileListModel;

// A run of neighbouring rows: `count` rows from row number `first` (counted from 0 here).
struct RowRun {
  int first = 0;
  int count = 0;
  bool operator==(const RowRun&) const = default;
};

// One change of the list's rows, kept as what it changed rather than as a copy of the list, so
// that it can be taken back and made again. Each kind flips: taking it back turns it into the
// change that makes it again.

// Rows that came into the list (`present`) or went out of it. `runs` are their places in the
// list as it is with them in, first to last; `texts` holds them while they are out.
struct RowsChange {
  std::vector<RowRun> runs;
  std::vector<std::string> texts;
  bool present = true;
};
// One row moved from place `from` to place `to`; the rows between shifted one place.
struct MoveChange {
  int from = 0;
  int to = 0;
};
// The rows put in a new order: new row i is old row order[i]. A reversal keeps no order.
struct OrderChange {
  std::vector<int> order;
  bool reversed = false;
};
// One row's text replaced; `text` is the other one.
struct TextChange {
  int row = 0;
  std::string text;
};
using RowChange = std::variant<RowsChange, MoveChange, OrderChange, TextChange>;

// The list's undo history: every change of its rows, grouped into named steps ("Clear List",
// "Drag"), taken back and made again a step at a time. The model tells it each change; a step
// is what one command or gesture changed.
class ListHistory : public QObject {
  Q_OBJECT

 public:
  // Steps kept: far more than a session of list editing takes back. Steps hold changes, not
  // copies, so a hundred of them over 100,000 rows stay small (what was removed is kept; a move
  // is two numbers; a sort one number a row).
  static constexpr std::size_t kMaxSteps = 100;

  explicit ListHistory(FileListModel& rows);

  // Changes from BeginStep to the matching EndStep form one step named `name`, shown as "Undo
  // NAME"; a step begun inside another is part of the outer one. A step without changes is
  // forgotten. A change made outside every step is a step of its own.
  void BeginStep(const QString& name);
  void EndStep();
  // A step for the lifetime of the object.
  class Step {
   public:
    Step(ListHistory& history, const QString& name) : history_(history) {
      history_.BeginStep(name);
    }
    ~Step() { history_.EndStep(); }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    ListHistory& history_;
  };
  // True while a step is begun and not yet ended.
  bool InStep() const { return depth_ > 0; }

  // Whether a step can be taken back or made again now (never while a step is under way), and
  // its name.
  bool CanUndo() const { return !InStep() && !undo_.empty(); }
  bool CanRedo() const { return !InStep() && !redo_.empty(); }
  QString UndoName() const { return undo_.empty() ? QString() : undo_.back().name; }
  QString RedoName() const { return redo_.empty() ? QString() : redo_.back().name; }

  // Takes back the last step, or makes the last step taken back again. Returns the row (from 1)
  // that the step left in place and that is worth showing, or 0.
  int Undo();
  int Redo();

  // Told by the model, after it made `change`.
  void Record(RowChange change);

  // Roughly how many bytes the kept steps hold.
  std::size_t HeldBytes() const;

 signals:
  // The steps that Undo and Redo would take, or whether they can, changed.
  void changed();

 private:
  struct StepData {
    QString name;
    std::vector<RowChange> changes;
  };
  // Flips `change` on the model: takes it back, or makes it again.
  int Flip(RowChange& change);
  // Flips the last step of `from`, its changes last to first when `backwards`, and moves it to
  // `to`. Gives the row to show, or 0.
  int Replay(std::deque<StepData>& from, std::deque<StepData>& to, bool backwards);
  void Push(StepData step);

  FileListModel& rows_;
  std::deque<StepData> undo_;
  std::deque<StepData> redo_;
  StepData open_;
  int depth_ = 0;
  // True while the history itself changes the rows: those changes are not recorded.
  bool replaying_ = false;
};

}  // namespace weftline
