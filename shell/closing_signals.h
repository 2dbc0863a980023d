#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace weftline {

// From its making on, SIGTERM, SIGINT and SIGHUP ask the window to close instead of ending the
// program at once: the handler only notes the signal in a pipe, and the event loop, also the
// one a running join or import yields to, hands it to `on_signal`. The window then stops its
// work as Stop does and ends; main ends the program by that signal (EndBySignal with
// caught()). A second signal ends the program at once, as if uncaught. A signal ignored when
// the program started stays ignored. One at a time.
class ClosingSignals : public QObject {
  Q_OBJECT

 public:
  explicit ClosingSignals(std::function<void(int signal)> on_signal, QObject* parent = nullptr);
  ~ClosingSignals() override;

  // The first signal caught; 0 when none.
  int caught() const;

 private:
  void TakeSignals();

  std::function<void(int)> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Closes every modal box that is open, as its Cancel or close button would, so that the work
// waiting on it goes on.
void CloseModalBoxes();

}  // namespace weftline
