/*
 * Implements Dialogs with Qt's message, input and file boxes, the desktop's URL opener, and the
 * program's own failure-list, options and preview dialogs. Each box is built on the stack,
 * parented to the owner and run with exec, so the call returns only after the user answers. Each
 * outcome comes back as a plain value: empty text or list, nullopt, or false. Message and InputBox
 * pass their text through ToDisplayLineBreaks and dress their boxes before showing them.
 */
#include "shell/qt_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include "shell/failure_list_dialog.h"
#include "shell/join_options_dialog.h"
#include "shell/preview_dialog.h"
#include "shell/skin.h"

namespace weftline {

// CR LF pairs go first, so that the bare-CR pass cannot turn a pair into two breaks: "a\r\nb\rc"
// gives "a\nb\nc".
QString ToDisplayLineBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

MessageAnswer QtDialogs::Message(QWidget* owner, const QString& text, const QString& title,
                                 MessageIcon icon, MessageButtons buttons) {
  QMessageBox box(owner);
  box.setWindowTitle(title);
  // Plain text keeps a message holding "<" or "&" from being read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToDisplayLineBreaks(text));
  // A path in a message can be copied, to open it by hand or to search for it.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  switch (icon) {
    case MessageIcon::kNone:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case MessageIcon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageIcon::kQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case MessageIcon::kWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MessageIcon::kCritical:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  switch (buttons) {
    case MessageButtons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MessageButtons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MessageButtons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MessageButtons::kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  DressDialog(box, owner);
  // A clicked Yes, No or Cancel maps straight across, and when Cancel is among the buttons, Escape
  // returns Cancel here too.
  switch (box.exec()) {
    case QMessageBox::Yes:
      return MessageAnswer::kYes;
    case QMessageBox::No:
      return MessageAnswer::kNo;
    case QMessageBox::Cancel:
      return MessageAnswer::kCancel;
    default:
      break;
  }
  // Escape or the title bar's close button on a box without Cancel counts as its one answer.
  if (buttons == MessageButtons::kYesNo) return MessageAnswer::kNo;
  return buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kCancel;
}

QString QtDialogs::InputBox(QWidget* owner, const QString& prompt, const QString& title,
                            const QString& default_text) {
  QInputDialog dialog(owner);
  dialog.setWindowTitle(title);
  dialog.setLabelText(ToDisplayLineBreaks(prompt));
  dialog.setTextValue(default_text);
  DressDialog(dialog, owner);
  // Cancel yields the empty text, and so does an accepted empty entry.
  return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

QStringList QtDialogs::OpenFiles(QWidget* owner, const QString& title, const QStringList& filters,
                                 bool multi_select, const QString& start_folder) {
  // "*.*" means every file, also one without a dot; Qt's dialog would want the dot.
  QString filter = filters.join(QStringLiteral(";;"));
  // Only the exact "(*.*)" is rewritten, so that {"Text (*.txt)", "All (*.*)"} becomes "Text
  // (*.txt);;All (*)", while "(*.txt *.*)" stays as it is.
  filter.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
  if (multi_select) return QFileDialog::getOpenFileNames(owner, title, start_folder, filter);
  const QString one = QFileDialog::getOpenFileName(owner, title, start_folder, filter);
  // Cancel gives an empty list and a choice gives one entry, so callers treat both modes as lists.
  return one.isEmpty() ? QStringList() : QStringList{one};
}

QString QtDialogs::SaveFile(QWidget* owner, const QString& title, const QStringList& filters,
                            const QString& start_path, const QString& default_suffix) {
  // Unlike in OpenFiles, "(*.*)" is passed on here unchanged.
  QFileDialog dialog(owner, title, start_path, filters.join(QStringLiteral(";;")));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt appends this suffix only when the typed name has none.
  dialog.setDefaultSuffix(default_suffix);
  // The caller asks before a file is replaced: the dialog would name a link, not the file that
  // the link leads to and that is replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Cancel, or an accept with nothing selected, gives the empty text.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString QtDialogs::BrowseFolder(QWidget* owner, const QString& title, const QString& start_folder) {
  // A start folder that is gone since it was stored is dropped, leaving Qt to choose where the
  // chooser opens.
  const QString start = QDir(start_folder).exists() ? start_folder : QString();
  // The result is empty on cancel; BrowseForFolder then strips any trailing separators.
  return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

bool QtDialogs::ShowFolder(const QString& folder) {
  // Returns false when the desktop has no handler that opens the folder, and callers then tell the
  // user where to look.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QtDialogs::FailureList(QWidget* owner, const QString& title, const QString& intro,
                            const QStringList& lines) {
  FailureListDialog dialog(title, intro, lines, owner);
  dialog.exec();
}

bool QtDialogs::OpenPath(const QString& path) {
  // Works like ShowFolder, but for a single file handed to the desktop's handler.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::optional<JoinOptions> QtDialogs::MoreOptions(QWidget* owner, const JoinOptions& current,
                                                  bool horizontal) {
  JoinOptionsDialog dialog(current, owner, horizontal);
  // nullopt on cancel lets the caller keep the current options untouched.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

void QtDialogs::ShowPreview(QWidget* owner, const PreviewText& preview) {
  // PreviewDialog dresses itself in its constructor, so no DressDialog call is needed here.
  PreviewDialog dialog(preview, owner);
  dialog.exec();
}

}  // namespace weftline
