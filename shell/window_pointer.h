#pragma once

#include <QCursor>
#include <functional>
#include <optional>

#include "filelist/list_commands.h"

class QWidget;

namespace weftline {

// The main window's pointer setting, kept as its number because commands test it (11 means
// busy): 0 default, 1 arrow, 11 busy, 99 the custom image (a hand).
class WindowPointer : public BusyState {
 public:
  static constexpr int kDefault = 0;
  static constexpr int kArrow = 1;
  static constexpr int kBusy = 11;
  static constexpr int kCustom = 99;

  explicit WindowPointer(QWidget& window) : window_(window) {}
  ~WindowPointer() override;
  WindowPointer(const WindowPointer&) = delete;
  WindowPointer& operator=(const WindowPointer&) = delete;

  int value() const { return value_; }
  // Sets the pointer and shows its shape. Busy shows over the whole program, controls with a
  // pointer of their own (text boxes) included.
  void Set(int value);
  // Sets the pointer unless it is busy: hovering never replaces the busy pointer.
  void SetUnlessBusy(int value);
  bool IsBusy() const override { return value_ == kBusy; }
  // Called after every change of the setting, with the new value.
  void SetChangeHandler(std::function<void(int)> handler) { on_change_ = std::move(handler); }

  // The image of the custom pointer; without one the custom pointer is the desktop's hand.
  void SetCustomImage(const QCursor& cursor) { custom_ = cursor; }
  bool HasCustomImage() const { return custom_.has_value(); }
  // The shape the custom pointer shows.
  QCursor CustomCursor() const;

 private:
  QWidget& window_;
  int value_ = kDefault;
  std::optional<QCursor> custom_;
  std::function<void(int)> on_change_;
};

// Loads a pointer image from a .cur (or .ico) file, with the hot spot the file names.
// Throws Failure when the file cannot be read as an image.
QCursor LoadCursorFile(const QString& path);

}  // namespace weftline
