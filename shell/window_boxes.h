#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

#include "host/host.h"

class QWidget;

namespace weftline {

class Dialogs;
class JoinTimer;
class RunningWorkTracker;

// The window's modal boxes for every command: an error report in a box ("Application Error",
// warning icon, OK), a message with the application's title, and a list of failures. Once the
// window closes none is shown, so that nothing waits for the user.
class WindowBoxes : public ErrorReportSink, public JoinMessages {
 public:
  WindowBoxes(QWidget* window, Dialogs& dialogs, std::function<QString()> application_title,
              const RunningWorkTracker& work)
      : window_(window),
        dialogs_(dialogs),
        application_title_(std::move(application_title)),
        work_(work) {}

  // ErrorReportSink: the report in its box.
  void ShowFailure(std::string_view report, const FailureParts& failure) override;
  // JoinMessages: a message box with no icon.
  void ShowMessage(const UserText& text) override;
  // `intro` and the failures `lines`, in one box with a button that copies them.
  void ShowFailureList(const QString& intro, const QStringList& lines);

  // The time the user spends with a box from now on is left out of `timer` (none: of nothing).
  void LeaveWaitsOutOf(JoinTimer* timer) { timer_ = timer; }

 private:
  // Runs `show` unless the window closes, leaving the time it takes out of the timer.
  void Show(const std::function<void()>& show);

  QWidget* window_;
  Dialogs& dialogs_;
  std::function<QString()> application_title_;
  const RunningWorkTracker& work_;
  JoinTimer* timer_ = nullptr;
};

}  // namespace weftline
