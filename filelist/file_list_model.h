#pragma once

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace weftline {

// The rows of the file list: one path text a row, numbered from 1 in displayed order,
// duplicates allowed. Row numbers outside 1..Count() make the operations throw Failure
// "Index out of bounds".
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
  // Inserts `text` so that it becomes row `row` (1 to Count()+1); later rows move down.
  void InsertRow(int row, std::string_view text);
  // Removes row `row`; later rows move up.
  void RemoveRow(int row);
  // Replaces the text of row `row`.
  void SetRowText(int row, std::string_view text);
  // Removes every row.
  void Clear();

  // The heading of the one column ("Text File(s)" once the window has added it).
  void SetHeaderText(const QString& text);
  QString HeaderText() const { return header_text_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void CheckRow(int row, int last) const;

  std::vector<std::string> rows_;
  QString header_text_;
};

}  // namespace weftline
