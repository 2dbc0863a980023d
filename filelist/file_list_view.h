#pragma once

#include <QPoint>
#include <QTreeView>

#include "filelist/file_list_model.h"

namespace weftline {

// The list of input files (ListView1): a report-style view of one column over its own
// FileListModel. Rows are numbered from 1; 0 means "no row".
class FileListView : public QTreeView {
  Q_OBJECT

 public:
  explicit FileListView(QWidget* parent = nullptr);

  FileListModel& rows() { return model_; }
  const FileListModel& rows() const { return model_; }

  // The selected row, or 0 when none is selected.
  int SelectedRow() const;
  // Makes row `row` the selected (and current) row.
  void SelectRow(int row);
  // Scrolls so that row `row` can be seen.
  void EnsureVisible(int row);
  // The row under `point` (in the list's viewport coordinates), or 0 over no row.
  int HitTest(const QPoint& point) const;

 signals:
  // The Delete key was pressed, with any modifiers.
  void deleteKeyPressed();
  // The list was double-clicked anywhere.
  void listDoubleClicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  FileListModel model_;
};

}  // namespace weftline
