// Weftline: joins many text files into one joined.txt.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/window_platform.h"
#include "common/end_by_signal.h"
#include "common/program_folder.h"
#include "common/standard_streams.h"
#include "common/version.h"
#include "engine/open_file_budget.h"
#include "shell/closing_signals.h"
#include "shell/form1.h"
#include "shell/qt_dialogs.h"
#include "weftline_config.h"

namespace {

constexpr char kHelp[] =
    "Usage: weftline [OPTION]... [FILE|FOLDER|LIST.weftlist]...\n"
    "Joins many text files into one joined.txt, in a window: build an ordered list of files,\n"
    "choose to join them one after another or side by side, pick an output folder and press\n"
    "Start Joining. For scripts, weftline-join does the same without a window.\n"
    "\n"
    "Each FILE is added to the list as it is and each FOLDER brings in every file of its tree,\n"
    "as dropping them on the list does, in the order given. A FILE ending in .weftlist is a\n"
    "list saved with File > Save List: its paths come in where it stands. Paths that do not\n"
    "exist are named in a message once the window is up. A name that starts with - follows --.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             end of options: every later argument is a FILE or FOLDER\n"
    "\n"
    "Qt's own options, such as -platform NAME and -style NAME, are accepted as well.\n"
    "\n"
    "The window opens on the X display that DISPLAY names or the Wayland display of\n"
    "WAYLAND_DISPLAY; on Wayland without X it needs Qt's Wayland platform (Debian's\n"
    "qt6-wayland). Where no platform can show it, weftline says what to install or set and\n"
    "exits with status 1. QT_QPA_PLATFORM (or -platform) names a platform: offscreen runs\n"
    "the window without a screen.\n"
    "\n"
    "Files:\n"
    "  ~/.config/Tarnwick.ini  the options, the output folder, the last folder import and\n"
    "                          the recent lists, kept per user (in $XDG_CONFIG_HOME when\n"
    "                          that is set)\n"
    "  ~/.config/.Tarnwick.ini.lock\n"
    "                          held while a window writes that file, so that two windows\n"
    "                          keep each other's choices\n"
    "  PREFIX/share/weftline/  the sample texts (Samples/), the skin (x/o.cjs, and\n"
    "                          x/o-dark.cjs for a dark desktop) and the pointer images; a\n"
    "                          build tree keeps them beside the program\n";

// --help and --version are answered before any window object exists, so they work without a
// display. Gives the exit status when one was answered, -1 otherwise.
int AnswerInformationOptions(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(weftline::VersionText("weftline").c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  return -1;
}

// The files and folders to open, from the arguments that Qt left: everything after "--", and
// before it everything but options. Gives false after naming an unknown option on stderr.
bool PathArguments(int argc, char* argv[], std::vector<std::string>& paths) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr,
                   "weftline: unknown option '%s'\n"
                   "Try 'weftline --help' for more information.\n",
                   arg);
      return false;
    } else {
      paths.emplace_back(arg);
    }
  }
  return true;
}

// Runs `run` once, when `window` is first shown on the screen: by then the window manager has
// placed it, so a box opened over it is centred on it rather than on where it was before.
void WhenFirstExposed(QWidget& window, std::function<void()> run) {
  class ExposeWatch : public QObject {
   public:
    ExposeWatch(QWindow* watched, std::function<void()> run)
        : QObject(watched), watched_(watched), run_(std::move(run)) {
      watched->installEventFilter(this);
    }

   protected:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Expose && watched_->isExposed() && run_) {
        // After the expose has been handled, from the event loop.
        QTimer::singleShot(0, watched_, std::exchange(run_, nullptr));
        deleteLater();
      }
      return false;
    }

   private:
    QWindow* watched_;
    std::function<void()> run_;
  };
  QWindow* handle = window.windowHandle();
  if (handle == nullptr || handle->isExposed()) {
    QTimer::singleShot(0, &window, std::move(run));
    return;
  }
  new ExposeWatch(handle, std::move(run));
}

}  // namespace

int main(int argc, char* argv[]) {
  weftline::OpenClosedStandardStreams();
  weftline::RaiseOpenFileLimit();
  if (const int status = AnswerInformationOptions(argc, argv); status >= 0) return status;
  // Qt takes its own options (-platform, -style, ...) out of the arguments before "--" only:
  // everything after it is a file, whatever it looks like.
  const int end_of_options = static_cast<int>(
      std::find_if(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--") == 0; }) -
      argv);
  int qt_argc = end_of_options;
  std::vector<char*> qt_argv(argv, argv + end_of_options);
  qt_argv.push_back(nullptr);
  // Qt aborts when no platform it tries can show the window: say instead what to install or
  // set, and name Wayland to Qt where it is the only display.
  const weftline::PlatformChoice platform =
      weftline::ChoosePlatform(weftline::ReadPlatformSetting(qt_argc, qt_argv.data()));
  if (!platform.refusal.empty()) {
    std::fprintf(stderr, "%s\n", platform.refusal.c_str());
    return 1;
  }
  std::string platform_option = "-platform";
  std::string platform_name = platform.platform;
  if (!platform_name.empty()) {
    qt_argv.insert(qt_argv.begin() + 1, {platform_option.data(), platform_name.data()});
    qt_argc += 2;
  }
  QApplication app(qt_argc, qt_argv.data());
  // What Qt left of the arguments before "--", then "--" and everything after it.
  std::vector<char*> rest(qt_argv.begin(), qt_argv.begin() + qt_argc);
  rest.insert(rest.end(), argv + end_of_options, argv + argc);
  std::vector<std::string> paths;
  if (!PathArguments(static_cast<int>(rest.size()), rest.data(), paths)) return 2;
  // Ties the window to its desktop entry, so a desktop shows the entry's name and icon for it.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(weftline::config::kApplicationId));
  weftline::QtDialogs dialogs;
  const std::string program_folder =
      weftline::ProgramFolder(QCoreApplication::applicationDirPath().toStdString());
  weftline::Form1 form(dialogs, QString::fromStdString(program_folder));
  // SIGTERM, SIGINT and SIGHUP close the window as its close button does: a join or an import
  // under way stops as Stop stops it, keeping whole files or rows, before the program ends.
  const weftline::ClosingSignals closing_signals([&form](int) {
    weftline::CloseModalBoxes();
    form.close();
  });
  form.Form_Load();
  form.show();
  // Once the window is up and placed: a box then opens over it, and a folder's walk shows its
  // rows as they come.
  WhenFirstExposed(form, [&form, &paths] {
    form.WarnIfSettingsSetAside();
    if (!paths.empty()) form.OpenPaths(paths);
  });
  const int status = app.exec();
  // Ended by a signal: the program ends by it too, as the one who sent it expects.
  if (const int signal = closing_signals.caught()) weftline::EndBySignal(signal);
  return status;
}
