/*
 * Blocks mouse, keyboard and shortcut events to the frame's direct children while blocked_ is set.
 * childEvent installs the frame as a filter on each child added, and eventFilter swallows those
 * events.
 */
#include "shell/gate_frame.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

namespace weftline {

void GateFrame::SetInputBlocked(bool blocked) {
  blocked_ = blocked;
  for (QWidget* child : findChildren<QWidget*>()) {
    // Tab skips what cannot be changed.
    child->setFocusPolicy(blocked ? Qt::NoFocus : Qt::StrongFocus);
    // A control that already had keyboard focus would keep it under the new policy alone.
    if (blocked && child->hasFocus()) child->clearFocus();
  }
}

void GateFrame::childEvent(QChildEvent* event) {
  // A child added after SetInputBlocked is filtered too, because the filter is installed as it is
  // added.
  if (event->added()) event->child()->installEventFilter(this);
  TableFrame::childEvent(event);
}

bool GateFrame::eventFilter(QObject* watched, QEvent* event) {
  if (blocked_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
        return true;
      default:
        break;
    }
  }
  return TableFrame::eventFilter(watched, event);
}

}  // namespace weftline
