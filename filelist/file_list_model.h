#pragma once

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "filelist/list_history.h"
#include "host/host.h"

namespace weftline {

// The rows of the file list: one path text a row, numbered from 1 in displayed order,
// duplicates allowed. Row numbers outside 1..Count() make the operations throw Failure
// "Index out of bounds". Every change is told to the list's history, so it can be undone.
class FileListModel : public QAbstractListModel, public FileRows {
  Q_OBJECT

 public:
  explicit FileListModel(QObject* parent = nullptr);

  // FileRows: the number of rows, the text of row `row`, and a new last row.
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  std::string RowText(int row) const override;
  void AppendRow(std::string_view text) override;

  // Appends many rows at once (one model notification).
  void AppendRows(const std::vector<std::string>& texts) override;
  // The same, taking the texts over: a list of millions of paths is not held twice.
  void AppendRows(std::vector<std::string>&& texts);
  // Inserts `text` so that it becomes row `row` (1 to Count()+1); later rows move down.
  void InsertRow(int row, std::string_view text);
  // Removes row `row`; later rows move up.
  void RemoveRow(int row);
  // Replaces the text of row `row`.
  void SetRowText(int row, std::string_view text);
  // Removes every row.
  void Clear();
  // Moves row `from` so that it becomes row `to`; the rows between shift one place towards
  // `from`. Selections and persistent indexes follow the rows.
  void MoveRow(int from, int to);
  // Keeps the rows `order` names (numbers from 0), in its order: new row i is old row order[i].
  // `order` either names every row once (a new order) or names rows in ascending order (the
  // others are removed). Throws Failure for any other list of numbers.
  void KeepRows(const std::vector<int>& order);

  // The history of the rows' changes.
  ListHistory& history() { return history_; }

  // The heading of the one column ("Text File(s)" once the window has added it).
  void SetHeaderText(const QString& text);
  QString HeaderText() const { return header_text_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  friend class ListHistory;

  void CheckRow(int row, int last) const;
  // The changes themselves, told to the views but not to the history (which makes them too, to
  // take a change back or make it again). Rows are counted from 0 here.
  // Removes the rows of `runs` (ascending) and gives their texts in order.
  std::vector<std::string> ExtractRuns(const std::vector<RowRun>& runs);
  // Puts `texts` in at `runs`, their places once they are in (ascending).
  void InsertRuns(const std::vector<RowRun>& runs, std::vector<std::string> texts);
  void MoveOne(int from, int to);
  // New row i becomes old row order[i]; `order` names every row once.
  void ApplyOrder(const std::vector<int>& order);
  void ApplyReverse();
  // Gives row `row` the text `text` and gives its old text.
  std::string ReplaceText(int row, std::string text);
  // Tells views and persistent indexes that old row r is now row new_row_of(r).
  template <class NewRowOf>
  void MovePersistentIndexes(NewRowOf new_row_of);

  std::vector<std::string> rows_;
  QString header_text_;
  ListHistory history_{*this};
};

}  // namespace weftline
