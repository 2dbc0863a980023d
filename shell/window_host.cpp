#include "shell/window_host.h"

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

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void SetProgressBarText(QProgressBar& bar, const QString& text) {
  bar.setFormat(text);
  // A screen reader reads the bar's value as a number; what it says comes with it.
  bar.setAccessibleDescription(text);
}

void WindowHost::DoEvents() { QCoreApplication::processEvents(); }

void WindowHost::Repaint() { c_.window->repaint(); }

void WindowHost::WorkBegins() {
  // A stop asked for earlier concerned work that has ended since.
  if (running_++ == 0) {
    stop_requested_ = false;
    if (c_.work_running) c_.work_running(true);
  }
}

void WindowHost::WorkEnds() {
  if (--running_ == 0) {
    stop_requested_ = false;
    if (c_.work_running) c_.work_running(false);
  }
}

void WindowHost::ShowErrorReport(std::string_view text) {
  c_.dialogs->Message(c_.window, FromUtf8(text), QStringLiteral("Application Error"),
                      MessageIcon::kWarning, MessageButtons::kOk);
}

int WindowHost::RowCount() { return c_.rows->RowCount(); }

std::string WindowHost::RowText(int row) { return c_.rows->RowText(row); }

std::string WindowHost::OutputFolderText() {
  return c_.options.output_folder->text().toStdString();
}

bool WindowHost::IsVerticalSelected() { return c_.options.vertical->isChecked(); }

bool WindowHost::IsHorizontalSelected() { return c_.options.horizontal->isChecked(); }

bool WindowHost::IsAddEnterOn() { return c_.options.add_enter->checkState() != Qt::Unchecked; }

bool WindowHost::IsRemoveBlankOn() {
  return c_.options.remove_blank->checkState() != Qt::Unchecked;
}

std::optional<std::string> WindowHost::SelectedSeparator() {
  return c_.options.SelectedSeparator();
}

void WindowHost::SetProgressValue(double percent) {
  const double clamped = std::clamp(percent, 0.0, 100.0);
  c_.progress->setValue(static_cast<int>(std::lround(clamped)));
}

void WindowHost::SetProgressText(std::string_view text) {
  SetProgressBarText(*c_.progress, FromUtf8(text));
}

void WindowHost::SetBusyPointer(bool busy) {
  c_.pointer->Set(busy ? WindowPointer::kBusy : WindowPointer::kDefault);
}

void WindowHost::ShowMessage(std::string_view text) {
  c_.dialogs->Message(c_.window, FromUtf8(text), c_.application_title(), MessageIcon::kNone,
                      MessageButtons::kOk);
}

}  // namespace weftline
