#include "shell/window_host.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <cmath>
#include <utility>

#include "filelist/file_list_model.h"
#include "shell/failure_list_dialog.h"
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
  // A stop asked for earlier concerned work that has ended since; not so while the window
  // closes, which stops everything.
  if (running_++ == 0) {
    stop_requested_ = closing_;
    if (c_.work_running) c_.work_running(true);
  }
  // The first work after BeginJoin is the join's own.
  if (join_ && join_->depth == 0) join_->depth = running_;
}

void WindowHost::WorkEnds() {
  if (join_ && join_->depth == running_) join_->depth = -1;
  if (--running_ == 0) {
    stop_requested_ = false;
    if (c_.work_running) c_.work_running(false);
  }
}

void WindowHost::BeginJoin(const std::string& output_path, int files) {
  join_.emplace();
  join_->output_path = output_path;
  join_->files = files;
  join_->before = FileVersionAt(output_path);
  join_->started = std::chrono::steady_clock::now();
}

void WindowHost::EndJoin() {
  ShowGathered();
  join_.reset();
}

void WindowHost::Box(const QString& text, const QString& title, MessageIcon icon) {
  if (closing_) return;
  const auto opened = std::chrono::steady_clock::now();
  c_.dialogs->Message(c_.window, text, title, icon, MessageButtons::kOk);
  if (join_) join_->waiting += std::chrono::steady_clock::now() - opened;
}

void WindowHost::ShowErrorReport(std::string_view text) {
  Box(FromUtf8(text), QStringLiteral("Application Error"), MessageIcon::kWarning);
}

void WindowHost::ShowFailure(std::string_view report, const FailureParts& failure) {
  const std::string& path = failure.path;
  // Only the failures of the join's own files are gathered: not those of the output, whose
  // report ends the run, nor those of an import that runs in the join's yields.
  if (!join_ || join_->depth <= 0 || join_->depth != running_ || failure.of_output) {
    ShowErrorReport(report);
    return;
  }
  // A file that fails again (in both passes of a horizontal join) is one file.
  const bool first = join_->failed.empty();
  if (!join_->failed.insert(std::string(path)).second && !path.empty()) return;
  if (first) {
    ShowErrorReport(report);
    return;
  }
  join_->later << FailureLine(failure);
}

void WindowHost::ShowGathered() {
  if (!join_ || join_->later.isEmpty()) return;
  const QStringList lines = std::exchange(join_->later, {});
  if (closing_) return;
  const qsizetype n = lines.size();
  const QString intro =
      QString::number(n) + (n == 1 ? QStringLiteral(" more file could not be joined:")
                                   : QStringLiteral(" more files could not be joined:"));
  const auto opened = std::chrono::steady_clock::now();
  c_.dialogs->FailureList(c_.window, c_.application_title(), intro, lines);
  join_->waiting += std::chrono::steady_clock::now() - opened;
}

void WindowHost::JoinEnded(const JoinTally& tally) {
  if (!join_) return;
  using Ending = JoinSummary::Ending;
  JoinSummary summary;
  summary.took = std::chrono::steady_clock::now() - join_->started - join_->waiting;
  summary.horizontal = tally.horizontal;
  // A run stopped before it counted its rows set out to join those listed when it began.
  summary.files = tally.files > 0 ? tally.files : join_->files;
  summary.files_in = tally.files_in;
  summary.rows = tally.rows;
  summary.output_path = FromUtf8(join_->output_path);
  const std::optional<FileVersion> after = FileVersionAt(join_->output_path);
  summary.bytes = after ? static_cast<std::int64_t>(after->size) : 0;
  switch (tally.end) {
    case JoinTally::End::kWhole:
      summary.ending = Ending::kJoined;
      break;
    case JoinTally::End::kStopped:
      summary.ending = after == join_->before ? Ending::kUnchanged : Ending::kStopped;
      break;
    case JoinTally::End::kOutputFailed:
      summary.ending = Ending::kNotFinished;
      break;
  }
  if (c_.show_join && !closing_) c_.show_join(summary);
  ShowGathered();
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

void WindowHost::SetProgressText(const UserText& text) {
  SetProgressBarText(*c_.progress, FromUtf8(text.text()));
}

void WindowHost::SetBusyPointer(bool busy) {
  c_.pointer->Set(busy ? WindowPointer::kBusy : WindowPointer::kDefault);
}

void WindowHost::ShowMessage(const UserText& text) {
  Box(FromUtf8(text.text()), c_.application_title(), MessageIcon::kNone);
}

}  // namespace weftline
