#pragma once

#include "shell/dialogs.h"

namespace weftline {

// The dialogs a person sees: QMessageBox, QInputDialog, QFileDialog and QDesktopServices.
class QtDialogs : public Dialogs {
 public:
  MessageAnswer Message(QWidget* owner, const QString& text, const QString& title, MessageIcon icon,
                        MessageButtons buttons) override;
  QString InputBox(QWidget* owner, const QString& prompt, const QString& title,
                   const QString& default_text) override;
  QStringList OpenFiles(QWidget* owner, const QString& title, const QStringList& filters,
                        bool multi_select, const QString& start_folder) override;
  QString SaveFile(QWidget* owner, const QString& title, const QStringList& filters,
                   const QString& start_path, const QString& default_suffix) override;
  QString BrowseFolder(QWidget* owner, const QString& title, const QString& start_folder) override;
  bool ShowFolder(const QString& folder) override;
  void FailureList(QWidget* owner, const QString& title, const QString& intro,
                   const QStringList& lines) override;
  bool OpenPath(const QString& path) override;
  std::optional<JoinOptions> MoreOptions(QWidget* owner, const JoinOptions& current,
                                         bool horizontal) override;
  void ShowPreview(QWidget* owner, const PreviewText& preview) override;
};

// `text` with every CR LF and every bare CR turned into LF, the line break a label shows.
QString ToDisplayLineBreaks(QString text);

}  // namespace weftline
