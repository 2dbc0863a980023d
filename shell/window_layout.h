#pragma once

#include <QFont>
#include <QGroupBox>
#include <QScrollArea>
#include <QSize>
#include <algorithm>

class QEvent;

namespace weftline {

// The window's layout is drawn in twips for fonts of 10 points or less. A larger desktop font
// grows the window's fonts and its layout by the same factor, so nothing is cut or overlaps.
class LayoutScale {
 public:
  explicit LayoutScale(double growth = 1.0) : growth_(growth) {}

  // The growth for the desktop's general font `desktop`: its size over 10 points when larger,
  // 1 otherwise.
  static LayoutScale ForDesktopFont(const QFont& desktop);

  double growth() const { return growth_; }
  // `twips` in pixels: 15 twips a pixel at growth 1, rounded to the nearest pixel.
  int Px(int twips) const;
  // The pixels between an edge at `from` twips and one at `to` twips, each rounded as Px
  // rounds it: the gaps of the layout add up to its edges exactly.
  int Gap(int from, int to) const { return Px(to) - Px(from); }
  // A font size in points, grown.
  double Points(double points) const { return points * growth_; }

 private:
  double growth_;
};

// A control whose size in the layout is given (the layout table's), not measured from its
// text. With `fit_content` it is widened to its text's width when that is wider. Below the
// given size it may shrink to what its own content needs, as far as its size policy lets it.
template <class Control>
class Sized : public Control {
 public:
  using Control::Control;

  void SetPreferredSize(QSize size, bool fit_content) {
    preferred_ = size;
    fit_content_ = fit_content;
    this->updateGeometry();
  }
  QSize sizeHint() const override {
    if (!preferred_.isValid()) return Control::sizeHint();
    if (!fit_content_) return preferred_;
    return QSize(std::max(preferred_.width(), Control::sizeHint().width() + 2),
                 preferred_.height());
  }
  QSize minimumSizeHint() const override {
    if (!preferred_.isValid()) return Control::minimumSizeHint();
    return Control::sizeHint().boundedTo(sizeHint());
  }

 private:
  QSize preferred_;
  bool fit_content_ = false;
};

// A frame whose controls are placed by its layout's margins alone: the frame adds no margins
// of its own for its border and title, whatever the style (or a style sheet) would add, so the
// controls sit where the layout table puts them.
class TableFrame : public QGroupBox {
  Q_OBJECT

 public:
  explicit TableFrame(const QString& title, QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
};

// The scroll area that holds the controls between the list and Start Joining. It asks for the
// whole height of its controls, so it scrolls only when the window cannot give that much, and
// it may shrink to a few rows' height. The wheel scrolls it wherever the pointer is over it,
// also over a control that keeps its mouse events to itself.
class ControlsScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit ControlsScrollArea(QWidget* parent = nullptr);

  // The least height it keeps, whatever the window's size.
  void SetMinimumRows(int height) { minimum_height_ = height; }
  // Puts `controls` in the area; every control later placed in it is watched for the wheel.
  void SetControls(QWidget* controls);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WatchWheel(QObject* control);
  // Whether `watched` is one of the controls in the area.
  bool IsControl(const QObject* watched) const;

  int minimum_height_ = 0;
};

}  // namespace weftline
