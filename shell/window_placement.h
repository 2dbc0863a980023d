#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

#include "shell/window_layout.h"

class QWidget;

namespace weftline {

class FileListView;
class SettingsStore;

// Whether a window whose inside is at `geometry` can be seen and taken hold of: a piece of its
// top strip, where its title bar is, lies in one of the `available` areas of the screens.
bool IsOnScreen(const QRect& geometry, const QList<QRect>& available);

// The available areas of all screens, in the desktop's coordinates.
QList<QRect> AvailableScreenAreas();

// The frame and title bar the window system puts round `window`: measured once it is shown,
// guessed from the style before.
QSize WindowDecoration(const QWidget& window);

// `size` shrunk, where needed, so that a window of that inside size with `decoration` around
// it fits in `available`.
QSize FitInside(QSize size, QSize available, QSize decoration);

// Keeps the window's place, size and maximised state and the list column's width in the
// settings ("WindowGeometry", "WindowMaximized", "ListColumnWidth") as they change, and puts
// them back at the next start. A series of changes (a drag) is written once, a moment after
// its last step, and anything still waiting when the window closes is written then.
class WindowPlacement : public QObject {
  Q_OBJECT

 public:
  WindowPlacement(QWidget& window, FileListView& list, SettingsStore& settings, LayoutScale scale);

  // Puts back what the settings hold. A value that is damaged, or a place that no screen
  // shows, leaves the window as it is, silently; a stored size larger than the screen is
  // shrunk to fit. From then on every change is written.
  void Restore();
  // Writes now whatever is waiting to be written.
  void WriteNow();

  // How long after the last change the settings are written.
  static constexpr int kWriteDelayMs = 300;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ScheduleWrite();
  void WritePlacement();

  QWidget& window_;
  FileListView& list_;
  SettingsStore& settings_;
  LayoutScale scale_;
  QTimer write_timer_;
  bool restored_ = false;
  bool column_changed_ = false;
};

}  // namespace weftline
