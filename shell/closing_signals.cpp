#include "shell/closing_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <cerrno>
#include <initializer_list>

namespace weftline {

namespace {

// The pipe from the handler to the event loop.
int signal_pipe[2] = {-1, -1};
volatile sig_atomic_t first_signal = 0;

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void NoteSignal(int signal) {
  const int saved = errno;
  if (first_signal == 0) first_signal = signal;
  const char number = static_cast<char>(signal);
  // A full pipe holds enough signals already.
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

ClosingSignals::ClosingSignals(std::function<void(int)> on_signal, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal)) {
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { TakeSignals(); });
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes under way go on rather than fail. The first signal puts the default
  // action back, so a second one is not held up by work that cannot reach its next yield.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : kSignals) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

ClosingSignals::~ClosingSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == NoteSignal) {
      ::sigaction(signal, &action, nullptr);
    }
  }
  notifier_.reset();
  for (int& fd : signal_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int ClosingSignals::caught() const { return first_signal; }

void ClosingSignals::TakeSignals() {
  char numbers[16];
  bool any = false;
  while (::read(signal_pipe[0], numbers, sizeof numbers) > 0) any = true;
  if (any && on_signal_) on_signal_(first_signal);
}

void CloseModalBoxes() {
  // Each box closed lets the one below it become the active one; a box that refuses to close
  // must not hold this up for ever.
  for (int tries = 0; tries < 16; ++tries) {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    if (auto* dialog = qobject_cast<QDialog*>(box)) {
      dialog->reject();
    } else {
      box->close();
    }
    // The box is hidden now, though its own loop returns only when this handler has.
    if (box->isVisible()) return;
  }
}

}  // namespace weftline
