#include "shell/window_layout.h"

#include <QChildEvent>
#include <QEvent>
#include <QWheelEvent>
#include <cmath>

namespace weftline {

namespace {

// The desktop font up to which the window keeps the fonts of its layout table.
constexpr double kLayoutFontPoints = 10.0;

}  // namespace

LayoutScale LayoutScale::ForDesktopFont(const QFont& desktop) {
  double points = desktop.pointSizeF();
  // A font given in pixels: at the 96 dots an inch that Qt's logical pixels stand for.
  if (points <= 0 && desktop.pixelSize() > 0) points = desktop.pixelSize() * 72.0 / 96.0;
  return LayoutScale(points > kLayoutFontPoints ? points / kLayoutFontPoints : 1.0);
}

int LayoutScale::Px(int twips) const {
  // Half a pixel rounds up, as the layout table's twips always have.
  return static_cast<int>(std::floor(twips * growth_ / 15.0 + 0.5));
}

TableFrame::TableFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
  setContentsMargins(0, 0, 0, 0);
}

bool TableFrame::event(QEvent* event) {
  const bool handled = QGroupBox::event(event);
  // The frame sets its margins again whenever its title, font or style changes; each time it
  // says so with this event.
  if (event->type() == QEvent::ContentsRectChange && contentsMargins() != QMargins()) {
    setContentsMargins(0, 0, 0, 0);
  }
  return handled;
}

ControlsScrollArea::ControlsScrollArea(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  // Tab goes to the controls inside, not to the area.
  setFocusPolicy(Qt::NoFocus);
  // The window's own background shows through between the controls.
  viewport()->setAutoFillBackground(false);
  // It takes the height its controls ask for and no more: the list takes the rest.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ControlsScrollArea::SetControls(QWidget* controls) {
  setWidget(controls);
  WatchWheel(controls);
}

void ControlsScrollArea::WatchWheel(QObject* control) {
  control->installEventFilter(this);
  for (QObject* child : control->children()) {
    if (child->isWidgetType()) WatchWheel(child);
  }
}

bool ControlsScrollArea::IsControl(const QObject* watched) const {
  // The area watches its own scroll bars too.
  const QWidget* controls = widget();
  if (controls == nullptr || !watched->isWidgetType()) return false;
  const auto* w = static_cast<const QWidget*>(watched);
  return w == controls || controls->isAncestorOf(w);
}

bool ControlsScrollArea::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) WatchWheel(child);
  } else if (event->type() == QEvent::Wheel && IsControl(watched)) {
    // The window keeps each control's mouse events to the control (its pointer follows what
    // is under it), which would stop a turn of the wheel there too; none of these controls
    // turns anything with the wheel, so the area scrolls instead.
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  return QScrollArea::eventFilter(watched, event);
}

QSize ControlsScrollArea::sizeHint() const {
  const int frame = 2 * frameWidth();
  if (widget() == nullptr) return QSize(frame, frame);
  return widget()->sizeHint() + QSize(frame, frame);
}

QSize ControlsScrollArea::minimumSizeHint() const {
  const int frame = 2 * frameWidth();
  return QSize(frame, std::min(sizeHint().height(), minimum_height_ + frame));
}

}  // namespace weftline
