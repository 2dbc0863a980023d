/*
 * Shows the window's modal boxes through Dialogs. Each box goes through Show, which skips it once
 * the work tracker reports the window is closing. Otherwise Show measures how long the box stays
 * open, so that a timer set with LeaveWaitsOutOf can leave that wait out.
 */
#include "shell/window_boxes.h"

#include <chrono>

#include "shell/dialogs.h"
#include "shell/join_timer.h"
#include "shell/running_work_tracker.h"

namespace weftline {
namespace {

// The size is passed explicitly, so only the view's own bytes are converted, even when it is not
// null-terminated.
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void WindowBoxes::Show(const std::function<void()>& show) {
  if (work_.closing()) return;
  const auto opened = std::chrono::steady_clock::now();
  show();
  if (timer_) timer_->LeaveOut(std::chrono::steady_clock::now() - opened);
}

void WindowBoxes::ShowFailure(std::string_view report, const FailureParts&) {
  Show([&] {
    dialogs_.Message(window_, FromUtf8(report), QStringLiteral("Application Error"),
                     MessageIcon::kWarning, MessageButtons::kOk);
  });
}

void WindowBoxes::ShowMessage(const UserText& text) {
  Show([&] {
    dialogs_.Message(window_, FromUtf8(text.text()), application_title_(), MessageIcon::kNone,
                     MessageButtons::kOk);
  });
}

void WindowBoxes::ShowFailureList(const QString& intro, const QStringList& lines) {
  Show([&] { dialogs_.FailureList(window_, application_title_(), intro, lines); });
}

}  // namespace weftline
