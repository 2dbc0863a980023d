#include "shell/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <cmath>

#include "common/failure.h"
#include "filelist/file_list_view.h"
#include "shell/settings_store.h"

namespace weftline {

namespace {

// The piece of a window's top strip that must be on a screen for the window to count as
// shown there: enough to see it and to drag it by its title bar.
constexpr int kVisibleWidth = 80;
constexpr int kVisibleHeight = 20;

}  // namespace

QSize WindowDecoration(const QWidget& window) {
  if (window.isVisible()) {
    const QSize measured = window.frameGeometry().size() - window.geometry().size();
    if (!measured.isEmpty()) return measured;
  }
  const QStyle* style = window.style();
  const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
  const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  return QSize(2 * border, title + 2 * border);
}

bool IsOnScreen(const QRect& geometry, const QList<QRect>& available) {
  const QRect top(geometry.topLeft(),
                  QSize(geometry.width(), std::min(geometry.height(), kVisibleHeight)));
  for (const QRect& area : available) {
    const QRect seen = top.intersected(area);
    if (seen.width() >= std::min(top.width(), kVisibleWidth) && seen.height() >= top.height()) {
      return true;
    }
  }
  return false;
}

QList<QRect> AvailableScreenAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  return areas;
}

QSize FitInside(QSize size, QSize available, QSize decoration) {
  return size.boundedTo(available - decoration);
}

WindowPlacement::WindowPlacement(QWidget& window, FileListView& list, SettingsStore& settings,
                                 LayoutScale scale)
    : QObject(&window), window_(window), list_(list), settings_(settings), scale_(scale) {
  write_timer_.setSingleShot(true);
  write_timer_.setInterval(kWriteDelayMs);
  connect(&write_timer_, &QTimer::timeout, this, [this] { WritePlacement(); });
  connect(&list_, &FileListView::columnWidthChosen, this, [this] {
    column_changed_ = true;
    ScheduleWrite();
  });
  window_.installEventFilter(this);
}

void WindowPlacement::Restore() {
  if (const std::optional<QRect> stored = settings_.ReadWindowGeometry()) {
    const QList<QRect> areas = AvailableScreenAreas();
    if (IsOnScreen(*stored, areas)) {
      // The screen that shows most of it; the window is kept whole inside that screen.
      QRect area;
      int most = -1;
      for (const QRect& a : areas) {
        const QRect seen = a.intersected(*stored);
        const int shown = seen.isEmpty() ? 0 : seen.width() * seen.height();
        if (shown > most) {
          most = shown;
          area = a;
        }
      }
      const QSize decoration = WindowDecoration(window_);
      const QSize size =
          FitInside(stored->size(), area.size(), decoration).expandedTo(window_.minimumSize());
      // The frame's sides and bottom are alike; the title bar takes the rest above.
      const int side = decoration.width() / 2;
      const int above = decoration.height() - side;
      const int x = std::max(area.left() + side,
                             std::min(stored->x(), area.right() + 1 - side - size.width()));
      const int y = std::max(area.top() + above,
                             std::min(stored->y(), area.bottom() + 1 - side - size.height()));
      window_.setGeometry(QRect(QPoint(x, y), size));
    }
  }
  if (settings_.ReadWindowMaximized()) {
    window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
  }
  if (const std::optional<int> twips = settings_.ReadListColumnWidth()) {
    list_.SetColumnWidth(std::max(1, scale_.Px(*twips)));
  }
  restored_ = true;
}

void WindowPlacement::WriteNow() {
  if (write_timer_.isActive()) WritePlacement();
}

void WindowPlacement::ScheduleWrite() {
  if (restored_) write_timer_.start();
}

void WindowPlacement::WritePlacement() {
  write_timer_.stop();
  // One replacement of the settings file for all of it.
  SettingsStore::WindowPlace place;
  if (!window_.isMinimized()) {
    const bool maximized = window_.isMaximized() || window_.isFullScreen();
    const QRect normal = maximized ? window_.normalGeometry() : window_.geometry();
    if (normal.isValid()) place.geometry = normal;
    place.maximized = maximized;
  }
  if (column_changed_) {
    column_changed_ = false;
    const double twips = list_.ColumnWidth() * 15.0 / scale_.growth();
    place.column_twips = std::max(1, static_cast<int>(std::lround(twips)));
  }
  try {
    settings_.WriteWindowPlace(place);
  } catch (const Failure&) {
    // The window's place is a convenience, not a choice the user made: a settings file that
    // cannot be written (the options' warning says so when they change) only loses it.
  }
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        ScheduleWrite();
        break;
      case QEvent::Close:
        WriteNow();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace weftline
