#pragma once

#include "shell/window_layout.h"

namespace weftline {

// A frame whose "disabled" state blocks the input of the controls inside it without changing
// their look: a control that should also look disabled is disabled on its own. The wheel, which
// changes none of its controls, still scrolls whatever holds the frame.
class GateFrame : public TableFrame {
  Q_OBJECT

 public:
  using TableFrame::TableFrame;

  // Blocks (or lets through again) mouse and keyboard input to the controls inside.
  void SetInputBlocked(bool blocked);
  bool InputBlocked() const { return blocked_; }

 protected:
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool blocked_ = false;
};

}  // namespace weftline
