#include "shell/app_title.h"

#include <QStandardPaths>

#include "common/failure.h"

namespace weftline {

QString SetApplicationTitle(const QString& product_name) {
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
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) throw Failure("cannot find the desktop folder");
  return desktop + QLatin1Char('/');
}

}  // namespace weftline
