// Weftline: joins many text files into one joined.txt.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "common/program_folder.h"
#include "common/version.h"
#include "shell/form1.h"
#include "shell/qt_dialogs.h"
#include "weftline_config.h"

namespace {

constexpr char kHelp[] =
    "Usage: weftline [OPTION]...\n"
    "Joins many text files into one joined.txt, in a window: build an ordered list of files,\n"
    "choose to join them one after another or side by side, pick an output folder and press\n"
    "Start Joining. For scripts, weftline-join does the same without a window.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME and -style NAME, are accepted as well.\n"
    "\n"
    "Files:\n"
    "  ~/.config/Tarnwick.ini  the options, the output folder and the last folder import,\n"
    "                          kept per user (in $XDG_CONFIG_HOME when that is set)\n"
    "  PREFIX/share/weftline/  the sample texts (Samples/), the skin (x/o.cjs) and the\n"
    "                          pointer images; a build tree keeps them beside the program\n";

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

}  // namespace

int main(int argc, char* argv[]) {
  if (const int status = AnswerInformationOptions(argc, argv); status >= 0) return status;
  QApplication app(argc, argv);
  // Ties the window to its desktop entry, so a desktop shows the entry's name and icon for it.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(weftline::config::kApplicationId));
  weftline::QtDialogs dialogs;
  const std::string program_folder =
      weftline::ProgramFolder(QCoreApplication::applicationDirPath().toStdString());
  weftline::Form1 form(dialogs, QString::fromStdString(program_folder));
  form.Form_Load();
  form.show();
  // For the documentation's picture: WEFTLINE_SCREENSHOT=file.png saves the shown window
  // to that file and ends the program.
  const QString shot = qEnvironmentVariable("WEFTLINE_SCREENSHOT");
  if (!shot.isEmpty()) {
    QTimer::singleShot(1500, &form, [&form, shot] {
      const bool saved = form.grab().save(shot, "PNG");
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
