#pragma once

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QSettings>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "shell/form1.h"
#include "shell/settings_store.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace weftline::testing {

// A fresh world for one GUI test: its own configuration folder (with its own desktop folder),
// its own program folder, and scripted dialogs.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = QString::fromStdString(root_ / "config");
    desktop_ = QString::fromStdString(root_ / "Desktop");
    program_ = QString::fromStdString(root_ / "program");
    QDir().mkpath(config_);
    QDir().mkpath(desktop_);
    QDir().mkpath(program_);
    qputenv("XDG_CONFIG_HOME", config_.toUtf8());
    // Qt keeps the settings folder it found first; point it at this test's folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_);
    QFile dirs(config_ + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"" + desktop_.toUtf8() + "\"\n");
  }

  void TearDown() override { qApp->setStyleSheet(QString()); }

  // The window over this test's program folder; closing it only records the close.
  std::unique_ptr<Form1> MakeForm() {
    auto form = std::make_unique<Form1>(dialogs_, program_);
    form->SetExitHandler([this] { ++exits_; });
    form->SetYieldInterval(std::chrono::nanoseconds(0));
    return form;
  }

  std::unique_ptr<Form1> LoadForm() {
    auto form = MakeForm();
    form->Form_Load();
    return form;
  }

  // Stores `value` under `key` as a previous run would have.
  void Store(const char* key, const QString& value) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Tarnwick");
    s.setValue(QStringLiteral("Weftline/") + key, value);
    s.sync();
  }

  // The stored value of `key`, read from the file by a separate reader; null when absent.
  QVariant Stored(const char* key) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Tarnwick");
    return s.value(QStringLiteral("Weftline/") + key);
  }

  // Places the project's file `name` (from beside the built program) in the program folder.
  void CopyBesideProgram(const QString& name) {
    const QString from = QStringLiteral(WEFTLINE_TEST_BIN_DIR) + "/" + name;
    QDir().mkpath(QFileInfo(program_ + "/" + name).absolutePath());
    ASSERT_TRUE(QFile::copy(from, program_ + "/" + name)) << from.toStdString();
  }

  // Reports shown so far.
  int ErrorReports() const {
    int n = 0;
    for (const auto& m : dialogs_.messages) n += m.title == "Application Error";
    return n;
  }

  TempDir root_;
  QString config_;
  QString desktop_;
  QString program_;
  ScriptedDialogs dialogs_;
  int exits_ = 0;
};

// Counts the replacements of the file `name` in `folder` while it lives. A replacement renames a
// draft, ".NAME." and six characters, onto the file; the system merges like events waiting to be
// read, so the drafts' own names are counted, not the file's.
class ReplacementCounter {
 public:
  ReplacementCounter(const QString& folder, const QString& name)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), draft_("." + name.toStdString() + ".") {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(::inotify_add_watch(fd_, folder.toUtf8().constData(), IN_MOVED_FROM), 0);
  }
  ~ReplacementCounter() { ::close(fd_); }
  ReplacementCounter(const ReplacementCounter&) = delete;
  ReplacementCounter& operator=(const ReplacementCounter&) = delete;

  // How many so far.
  int Count() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string moved = event->len > 0 ? event->name : "";
        if (moved.size() == draft_.size() + 6 && moved.compare(0, draft_.size(), draft_) == 0)
          ++count_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count_;
  }

 private:
  int fd_;
  std::string draft_;
  int count_ = 0;
};

// Gives `widget` a font whose metrics the tests know, whatever other fonts the machine has:
// DejaVu Sans at 9 points, which scripts/deps installs.
inline void SetKnownFont(QWidget& widget) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(9);
  widget.setFont(font);
  ASSERT_EQ(QFontInfo(widget.font()).family(), QStringLiteral("DejaVu Sans"));
}

// Calls `probe` at every pass of the event loop while it lives (a zero-interval timer), so a
// test sees the window as a running join leaves it at each yield.
class EventProbe {
 public:
  explicit EventProbe(std::function<void()> probe) {
    QObject::connect(&timer_, &QTimer::timeout, std::move(probe));
    timer_.start(0);
  }

 private:
  QTimer timer_;
};

}  // namespace weftline::testing
