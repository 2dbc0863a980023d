#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "host/host.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace weftline {

// The line of a list of failures for `failure`: "PATH: REASON", or the reason alone when it
// names no file.
QString FailureLine(const FailureParts& failure);

// Many failures in one box: a warning icon and `intro` over the lines (one a line, "PATH:
// REASON") in a read-only text that scrolls and can be selected, a Copy button that puts the
// lines on the clipboard, and OK. Named failureIntro, failureLines and copyButton.
class FailureListDialog : public QDialog {
  Q_OBJECT

 public:
  FailureListDialog(const QString& title, const QString& intro, const QStringList& lines,
                    QWidget* parent = nullptr);

  // Puts the lines, one a line, on the clipboard.
  void CopyLines();

 private:
  QString lines_;
};

}  // namespace weftline
