/*
 * Stores a pointer value on each watched widget as a property and hands it to the window's pointer
 * on every mouse move over that widget.
 */
#include "shell/hover.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include "shell/window_pointer.h"

namespace weftline {

namespace {
constexpr char kHoverPointerProperty[] = "weftlineHoverPointer";
}

void HoverPointer::Watch(QWidget* widget, int value) {
  widget->setProperty(kHoverPointerProperty, value);
  // Without tracking, moves arrive only while a button is held.
  widget->setMouseTracking(true);
  widget->installEventFilter(this);
}

bool HoverPointer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    pointer_.SetUnlessBusy(watched->property(kHoverPointerProperty).toInt());
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace weftline
