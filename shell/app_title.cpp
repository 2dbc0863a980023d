#include "shell/app_title.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace weftline {

QString ApplicationTitleFor(const QString& product_name) {
  constexpr int kMaxTitle = 40;
  QString title = product_name;
  bool first = true;
  while (first || title.size() > kMaxTitle) {
    const auto blank = title.lastIndexOf(QLatin1Char(' '));
    // One word left: nothing more can go. Keeping the whole name beats an empty title.
    if (blank < 0) break;
    title.truncate(blank);
    first = false;
  }
  return title;
}

QString GetDesktopFolder() {
  // The desktop folder is named by the user's settings even where it was never made; an
  // output folder that does not exist would only make the first join fail.
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop + QLatin1Char('/');
  // Never empty: without a home the root is the home.
  const QString home = QDir::homePath();
  return home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/');
}

}  // namespace weftline
