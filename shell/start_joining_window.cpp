/*
 * Carries the join's questions and reports between plain UTF-8 strings and the window's controls:
 * each FormJoinWindow method reads one setting from the option buttons, check boxes, text fields
 * or row model held in p_, or writes progress, the pointer or a message box back.
 */
#include "shell/start_joining_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <cmath>

#include "filelist/file_list_model.h"
#include "shell/dialogs.h"
#include "shell/window_pointer.h"

namespace weftline {

namespace {

// The length is passed explicitly, since a string_view need not end in a null byte.
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void SetProgressBarText(QProgressBar& bar, const QString& text) { bar.setFormat(text); }

// Handles the events already pending and returns; it does not wait for more.
void FormJoinWindow::DoEvents() { QCoreApplication::processEvents(); }

void FormJoinWindow::Repaint() { p_.window->repaint(); }

void FormJoinWindow::ShowErrorReport(std::string_view text) {
  p_.dialogs->Message(p_.window, FromUtf8(text), QStringLiteral("Application Error"),
                      MessageIcon::kWarning, MessageButtons::kOk);
}

int FormJoinWindow::RowCount() { return p_.rows->RowCount(); }

std::string FormJoinWindow::RowText(int row) { return p_.rows->RowText(row); }

std::string FormJoinWindow::OutputFolderText() { return p_.options.text2->text().toStdString(); }

bool FormJoinWindow::IsVerticalSelected() { return p_.options.option[1]->isChecked(); }

bool FormJoinWindow::IsHorizontalSelected() { return p_.options.option[2]->isChecked(); }

// A partly checked box counts as on: only Unchecked reads as off.
bool FormJoinWindow::IsAddEnterOn() { return p_.options.check1->checkState() != Qt::Unchecked; }

bool FormJoinWindow::IsRemoveBlankOn() { return p_.options.check2->checkState() != Qt::Unchecked; }

// Option buttons 3 to 7 are tried in order and the first checked one decides; none checked gives
// nullopt, which differs from option 3's empty separator.
std::optional<std::string> FormJoinWindow::SelectedSeparator() {
  const auto& o = p_.options.option;
  if (o[3]->isChecked()) return std::string();
  if (o[4]->isChecked()) return std::string(" ");
  if (o[5]->isChecked()) return std::string(",");
  if (o[6]->isChecked()) return p_.options.text1->text().toStdString();
  if (o[7]->isChecked()) return std::string("\t");
  return std::nullopt;
}

// Input is held to 0..100, then rounded half away from zero: 99.5 shows 100, -3 shows 0.
void FormJoinWindow::SetProgressValue(double percent) {
  const double clamped = std::clamp(percent, 0.0, 100.0);
  p_.progress->setValue(static_cast<int>(std::lround(clamped)));
}

void FormJoinWindow::SetProgressText(std::string_view text) {
  SetProgressBarText(*p_.progress, FromUtf8(text));
}

void FormJoinWindow::SetBusyPointer(bool busy) {
  p_.pointer->Set(busy ? WindowPointer::kBusy : WindowPointer::kDefault);
}

void FormJoinWindow::ShowMessage(std::string_view text) {
  p_.dialogs->Message(p_.window, FromUtf8(text), p_.application_title(), MessageIcon::kNone,
                      MessageButtons::kOk);
}

}  // namespace weftline
