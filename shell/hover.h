#pragma once

#include <QObject>

namespace weftline {

class WindowPointer;

// Sets the window's pointer when the mouse moves over a watched control: the default pointer
// over the window's free area, the frames, the option buttons and Text1, the custom hand over
// the push buttons; never while the window is busy.
class HoverPointer : public QObject {
  Q_OBJECT

 public:
  explicit HoverPointer(WindowPointer& pointer, QObject* parent = nullptr)
      : QObject(parent), pointer_(pointer) {}

  // Moving over `widget` sets the pointer to `value` (0 default or 99 custom).
  void Watch(QWidget* widget, int value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowPointer& pointer_;
};

}  // namespace weftline
