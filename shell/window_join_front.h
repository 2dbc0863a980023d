#pragma once

#include <QProgressBar>
#include <QString>
#include <optional>
#include <string>

#include "host/host.h"
#include "shell/options.h"

namespace weftline {

class FileListModel;
class WindowPointer;

// What a join reads from the window: the list's rows and the option controls, each read at the
// moment the join asks, and the options chosen in More Options.
class WindowJoinRequest : public JoinRequest {
 public:
  WindowJoinRequest(FileListModel& rows, OptionControls options)
      : rows_(rows), options_(std::move(options)) {}

  int RowCount() override;
  std::string RowText(int row) override;
  std::string OutputFolderText() override;
  bool IsVerticalSelected() override;
  bool IsHorizontalSelected() override;
  bool IsAddEnterOn() override;
  bool IsRemoveBlankOn() override;
  std::optional<std::string> SelectedSeparator() override;
  // The options chosen in More Options (restored at start-up), as the next join reads them.
  JoinOptions Options() override { return join_options_; }
  void SetJoinOptions(const JoinOptions& options) { join_options_ = options; }

 private:
  FileListModel& rows_;
  OptionControls options_;
  JoinOptions join_options_;
};

// Where a join shows its progress on the window: the progress bar and the window's pointer.
class WindowProgress : public JoinProgress {
 public:
  WindowProgress(QProgressBar& bar, WindowPointer& pointer) : bar_(bar), pointer_(pointer) {}

  void SetProgressValue(double percent) override;
  void SetProgressText(const UserText& text) override;
  void SetBusyPointer(bool busy) override;

 private:
  QProgressBar& bar_;
  WindowPointer& pointer_;
};

// A progress bar that shows its format verbatim: a file name such as "50%p.txt" is not taken
// for a placeholder.
class VerbatimProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;
  QString text() const override { return format(); }
};

// Shows `text` on `bar` as it is.
void SetProgressBarText(QProgressBar& bar, const QString& text);

}  // namespace weftline
