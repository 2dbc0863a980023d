// Weftline: joins many text files into one joined.txt.
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include "shell/form1.h"
#include "shell/qt_dialogs.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  weftline::QtDialogs dialogs;
  weftline::Form1 form(dialogs, QCoreApplication::applicationDirPath());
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
