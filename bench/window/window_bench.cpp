// Drives the main window offscreen and times what the list and the window add to a join.
//   weftline-bench-window vertical OUTPUT_FOLDER FILE...   -> window_vertical_seconds
//   weftline-bench-window rows COUNT OUTPUT_FOLDER         -> window_rows_append_seconds,
//                                                             window_rows_undo_seconds,
//                                                             window_rows_redo_seconds,
//                                                             window_rows_join_seconds,
//                                                             window_rows_clear_seconds,
//                                                             window_rows_undo_clear_seconds,
//                                                             window_rows_save_list_seconds,
//                                                             window_rows_open_list_seconds
//   weftline-bench-window import TREE EXT                  -> window_import_seconds,
//                                                             window_import_cpu_seconds,
//                                                             window_import_sizes_seconds
//   weftline-bench-window openlist LIST                    -> window_open_list_seconds,
//                                                             window_open_list_mib
//   weftline-bench-window typing COUNT                     -> window_typing_key_max_seconds,
//                                                             window_typing_key_mean_seconds
// Settings go to a temporary configuration folder, never the user's.
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "engine/start_joining.h"
#include "shell/form1.h"
#include "shell/status_line.h"
#include "tests/support/scripted_dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time of the whole process so far (all its threads, user and system).
double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The process's peak resident memory so far.
long PeakKib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Usage() {
  std::fprintf(stderr,
               "usage: weftline-bench-window vertical OUTPUT_FOLDER FILE...\n"
               "       weftline-bench-window rows COUNT OUTPUT_FOLDER\n"
               "       weftline-bench-window openlist LIST\n"
               "       weftline-bench-window import TREE EXT\n"
               "       weftline-bench-window typing COUNT\n");
  return 2;
}

// The window's parts that the join reads and shows on, with the time spent in the window's own
// calls added up: the list's rows, the options, the progress bar, the pointer and the yields.
class TimedWindow : public weftline::JoinRequest,
                    public weftline::JoinProgress,
                    public weftline::EventPump {
  // Runs `f`, adding its time to the window's share.
  template <class F>
  auto Time(F&& f) {
    struct Add {
      TimedWindow& self;
      Clock::time_point start = Clock::now();
      ~Add() { self.spent_ += Clock::now() - start; }
    } add{*this};
    return f();
  }

 public:
  TimedWindow(weftline::JoinRequest& request, weftline::JoinProgress& progress,
              weftline::EventPump& pump)
      : request_(request), progress_(progress), pump_(pump) {}
  double seconds() const { return std::chrono::duration<double>(spent_).count(); }

  void DoEvents() override {
    Time([&] { pump_.DoEvents(); });
  }
  void Repaint() override {
    Time([&] { pump_.Repaint(); });
  }
  std::chrono::nanoseconds YieldInterval() const override { return pump_.YieldInterval(); }
  int RowCount() override {
    return Time([&] { return request_.RowCount(); });
  }
  std::string RowText(int row) override {
    return Time([&] { return request_.RowText(row); });
  }
  std::string OutputFolderText() override {
    return Time([&] { return request_.OutputFolderText(); });
  }
  bool IsVerticalSelected() override {
    return Time([&] { return request_.IsVerticalSelected(); });
  }
  bool IsHorizontalSelected() override {
    return Time([&] { return request_.IsHorizontalSelected(); });
  }
  bool IsAddEnterOn() override {
    return Time([&] { return request_.IsAddEnterOn(); });
  }
  bool IsRemoveBlankOn() override {
    return Time([&] { return request_.IsRemoveBlankOn(); });
  }
  std::optional<std::string> SelectedSeparator() override {
    return Time([&] { return request_.SelectedSeparator(); });
  }
  void SetProgressValue(double percent) override {
    Time([&] { progress_.SetProgressValue(percent); });
  }
  void SetProgressText(const weftline::UserText& text) override {
    Time([&] { progress_.SetProgressText(text); });
  }
  void SetBusyPointer(bool busy) override {
    Time([&] { progress_.SetBusyPointer(busy); });
  }

 private:
  weftline::JoinRequest& request_;
  weftline::JoinProgress& progress_;
  weftline::EventPump& pump_;
  Clock::duration spent_{};
};

// One join through the window's own button; the scripted box answers "Done." at once. The
// run starts without an output, so it does not pay for deleting the one before.
double TimedJoin(weftline::Form1& form) {
  QFile::remove(form.Text2->text() + "/joined.txt");
  const auto start = Clock::now();
  form.PushButton8->click();
  return SecondsSince(start);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) return Usage();
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication app(argc, argv);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());

  weftline::ScriptedDialogs dialogs;
  weftline::Form1 form(dialogs, QCoreApplication::applicationDirPath());
  form.Form_Load();
  form.show();
  QCoreApplication::processEvents();
  const std::string mode = argv[1];

  if (mode == "vertical") {
    form.Text2->setText(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) form.ListView1->rows().AppendRow(argv[i]);
    // Best of three after one warm-up, as the command-line figure it is compared with.
    TimedJoin(form);
    double best = 1e9;
    for (int round = 0; round < 3; ++round) best = std::min(best, TimedJoin(form));
    std::printf("window_vertical_seconds %.3f\n", best);
  } else if (mode == "rows" && argc == 4) {
    const int count = std::atoi(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    // Tiny inputs, each listed many times over: the figures are the list's, not the disk's.
    QDir().mkpath(out + "/tiny");
    std::vector<std::string> files;
    for (int i = 0; i < 100; ++i) {
      files.push_back((out + "/tiny/" + QString::number(i) + ".txt").toStdString());
      std::ofstream(files.back(), std::ios::binary) << "row " << i << "\r\n";
    }
    form.Text2->setText(out);
    auto start = Clock::now();
    {
      // One step of the list's history, as an import that adds them all is.
      const weftline::ListHistory::Step step(form.ListView1->rows().history(), "Add");
      for (int i = 0; i < count; ++i) form.ListView1->rows().AppendRow(files[i % files.size()]);
    }
    QCoreApplication::processEvents();
    std::printf("window_rows_append_seconds %.3f\n", SecondsSince(start));
    // Taking that step back and making it again, through the List menu's entries.
    for (const char* name : {"undo", "redo"}) {
      start = Clock::now();
      form.findChild<QAction*>(QString("action") + (name[0] == 'u' ? "Undo" : "Redo"))->trigger();
      QCoreApplication::processEvents();
      std::printf("window_rows_%s_seconds %.3f\n", name, SecondsSince(start));
    }
    std::printf("window_rows_join_seconds %.3f\n", TimedJoin(form));
    // The same join again, counting only the time spent in the window's part of it.
    TimedWindow timed(form.join_request(), form.progress(), form.work());
    weftline::StartJoiningCommand command;
    command.Run({timed, timed, timed, form.boxes(), form.boxes()});
    std::printf("window_rows_join_list_seconds %.3f\n", timed.seconds());
    start = Clock::now();
    form.PushButton6->click();
    QCoreApplication::processEvents();
    std::printf("window_rows_clear_seconds %.3f\n", SecondsSince(start));
    start = Clock::now();
    form.findChild<QAction*>("actionUndo")->trigger();
    QCoreApplication::processEvents();
    std::printf("window_rows_undo_clear_seconds %.3f\n", SecondsSince(start));
    // The rows kept in a saved list and brought back, through File → Save List… and Open
    // List…, each until the window has taken it in.
    const QString list = out + "/rows.weftlist";
    const std::size_t messages_before = dialogs.messages.size();
    dialogs.save_file_answers = {list};
    start = Clock::now();
    form.findChild<QAction*>("actionSaveList")->trigger();
    QCoreApplication::processEvents();
    std::printf("window_rows_save_list_seconds %.3f\n", SecondsSince(start));
    dialogs.open_files_answers = {{list}};
    start = Clock::now();
    form.findChild<QAction*>("actionOpenList")->trigger();
    QCoreApplication::processEvents();
    std::printf("window_rows_open_list_seconds %.3f\n", SecondsSince(start));
    if (form.ListView1->rows().RowCount() != count || dialogs.messages.size() != messages_before) {
      std::fprintf(stderr, "the saved list did not come back whole\n");
      return 1;
    }
    QFile::remove(list);
    QDir(out + "/tiny").removeRecursively();
  } else if (mode == "openlist" && argc == 3) {
    // File → Open List… with a large list, until the window has taken it in; the memory it
    // added to the window's own, from the peaks before and after.
    const long before = PeakKib();
    dialogs.open_files_answers = {{QString::fromLocal8Bit(argv[2])}};
    const auto start = Clock::now();
    form.findChild<QAction*>("actionOpenList")->trigger();
    QCoreApplication::processEvents();
    std::printf("window_open_list_seconds %.3f\n", SecondsSince(start));
    std::printf("window_open_list_mib %.1f\n", static_cast<double>(PeakKib() - before) / 1024);
    std::fprintf(stderr, "window_open_list_rows %d\n", form.ListView1->rows().RowCount());
  } else if (mode == "import" && argc == 4) {
    // "Add All Text Files In Folder" through its button, its two questions answered at once;
    // the time runs from the click until the last row is on the list.
    dialogs.input_answers = {QString::fromLocal8Bit(argv[3])};
    dialogs.browse_answers = {QString::fromLocal8Bit(argv[2])};
    // The processor time as well: on a machine shared with other work, the wall time says more
    // about the others than about the walk.
    const double cpu_start = CpuSeconds();
    const auto start = Clock::now();
    form.PushButton3->click();
    QCoreApplication::processEvents();
    std::printf("window_import_seconds %.3f\n", SecondsSince(start));
    std::printf("window_import_cpu_seconds %.3f\n", CpuSeconds() - cpu_start);
    // The status line counts the rows' sizes once the import is over: the time until it has
    // them all, from the same click.
    while (form.StatusLine1->text().contains(QStringLiteral("counting"))) {
      QCoreApplication::processEvents();
    }
    std::printf("window_import_sizes_seconds %.3f\n", SecondsSince(start));
    std::fprintf(stderr, "window_import_rows %d\n", form.ListView1->rows().RowCount());
  } else if (mode == "typing" && argc == 3) {
    // COUNT letters typed into the output folder box, each written to the settings file at
    // once: how long a key takes from its press until the box shows it and the file holds it.
    // Run it while another program writes the same disk to see the window under that load.
    const int count = std::atoi(argv[2]);
    form.Text2->clear();
    form.Text2->setFocus();
    QCoreApplication::processEvents();
    double longest = 0, total = 0;
    for (int i = 0; i < count; ++i) {
      const QString letter(QChar(u'a' + i % 26));
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, letter);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, letter);
      const auto start = Clock::now();
      QCoreApplication::sendEvent(form.Text2, &press);
      QCoreApplication::sendEvent(form.Text2, &release);
      QCoreApplication::processEvents();
      const double seconds = SecondsSince(start);
      longest = std::max(longest, seconds);
      total += seconds;
    }
    std::printf("window_typing_key_max_seconds %.4f\n", longest);
    std::printf("window_typing_key_mean_seconds %.4f\n", count > 0 ? total / count : 0.0);
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnwick"));
    if (stored.value(QStringLiteral("Weftline/Text2")).toString() != form.Text2->text()) {
      std::fprintf(stderr, "the settings file does not hold the typed text\n");
      return 1;
    }
  } else {
    return Usage();
  }
  for (const auto& m : dialogs.messages) {
    if (m.title == "Application Error") {
      std::fprintf(stderr, "%s\n", m.text.toStdString().c_str());
      return 1;
    }
  }
  return 0;
}
