/*
 * Keeps the window's pointer setting and shows it. Busy is shown through Qt's application-wide
 * override cursor, and the other settings through the window's own cursor. LoadCursorFile builds a
 * custom pointer from an image file.
 */
#include "shell/window_pointer.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

#include "common/failure.h"

namespace weftline {

WindowPointer::~WindowPointer() {
  // Set pushes one override cursor on entering busy, so a pointer destroyed while busy pops it
  // here.
  if (value_ == kBusy) QGuiApplication::restoreOverrideCursor();
}

QCursor WindowPointer::CustomCursor() const {
  return custom_ ? *custom_ : QCursor(Qt::PointingHandCursor);
}

// Only a change into or out of busy pushes or pops the override: setting busy twice pushes one
// cursor, which a single restore undoes.
void WindowPointer::Set(int value) {
  const bool was_busy = value_ == kBusy;
  if (was_busy && value != kBusy) QGuiApplication::restoreOverrideCursor();
  if (!was_busy && value == kBusy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  value_ = value;
  switch (value) {
    case kArrow:
      window_.setCursor(Qt::ArrowCursor);
      break;
    case kCustom:
      window_.setCursor(CustomCursor());
      break;
    case kBusy:
      break;
    default:
      // kDefault, and any number without a case of its own, clears the window's own cursor.
      window_.unsetCursor();
      break;
  }
  if (on_change_) on_change_(value);
}

void WindowPointer::SetUnlessBusy(int value) {
  if (!IsBusy()) Set(value);
}

QCursor LoadCursorFile(const QString& path) {
  // Opening a FIFO or a device would wait for a writer; only a regular file is an image.
  if (!QFileInfo(path).isFile()) {
    throw Failure("cannot load pointer image " + path.toStdString() + ": not a regular file");
  }
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) {
    throw Failure("cannot load pointer image " + path.toStdString() + ": " +
                  reader.errorString().toStdString());
  }
  // A .cur file keeps the hot spot in its first directory entry (bytes 10 to 13).
  int hot_x = -1;
  int hot_y = -1;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray head = file.read(14);
    // Bytes 2 and 3 are the header's type word, 2 for a cursor. An .ico file keeps the hot spot at
    // -1, which QCursor places at the image's centre.
    if (head.size() == 14 && head[2] == 2 && head[3] == 0) {
      const auto byte = [&](int i) { return static_cast<unsigned char>(head[i]); };
      hot_x = byte(10) | (byte(11) << 8);
      hot_y = byte(12) | (byte(13) << 8);
    }
  }
  return QCursor(QPixmap::fromImage(image), hot_x, hot_y);
}

}  // namespace weftline
