/*
 * Backs a join's reads and its progress output with the window's widgets. WindowJoinRequest
 * answers each question from the file list model and the option controls at the moment it is
 * asked. WindowProgress drives the progress bar's value and text, and the window's pointer.
 */
#include "shell/window_join_front.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "filelist/file_list_model.h"
#include "shell/window_pointer.h"

namespace weftline {

void SetProgressBarText(QProgressBar& bar, const QString& text) {
  bar.setFormat(text);
  // A screen reader reads the bar's value as a number; what it says comes with it.
  bar.setAccessibleDescription(text);
}

int WindowJoinRequest::RowCount() { return rows_.RowCount(); }

std::string WindowJoinRequest::RowText(int row) { return rows_.RowText(row); }

std::string WindowJoinRequest::OutputFolderText() {
  return options_.output_folder->text().toStdString();
}

bool WindowJoinRequest::IsVerticalSelected() { return options_.vertical->isChecked(); }

bool WindowJoinRequest::IsHorizontalSelected() { return options_.horizontal->isChecked(); }

// A partly checked box counts as on, since only Qt::Unchecked reads as off; the same rule holds
// for remove_blank below.
bool WindowJoinRequest::IsAddEnterOn() { return options_.add_enter->checkState() != Qt::Unchecked; }

bool WindowJoinRequest::IsRemoveBlankOn() {
  return options_.remove_blank->checkState() != Qt::Unchecked;
}

std::optional<std::string> WindowJoinRequest::SelectedSeparator() {
  return options_.SelectedSeparator();
}

void WindowProgress::SetProgressValue(double percent) {
  // Out-of-range percents are pinned first, so -5 shows 0 and 130 shows 100; 49.5 then rounds to
  // 50 through lround.
  const double clamped = std::clamp(percent, 0.0, 100.0);
  bar_.setValue(static_cast<int>(std::lround(clamped)));
}

void WindowProgress::SetProgressText(const UserText& text) {
  const std::string& shown = text.text();
  // The length is passed with the data, so exactly the string's UTF-8 bytes are converted.
  SetProgressBarText(bar_, QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
}

void WindowProgress::SetBusyPointer(bool busy) {
  pointer_.Set(busy ? WindowPointer::kBusy : WindowPointer::kDefault);
}

}  // namespace weftline
