#pragma once

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <vector>

#include "shell/form1.h"

namespace weftline::testing {

// `w`'s rectangle in the coordinates of `window`.
inline QRect InWindow(const QWidget& window, const QWidget* w) {
  return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
}

// Whether all of `w` can be seen: inside its window and not cut by any container (a scroll
// area's edge).
inline bool WhollyInView(const QWidget* w) {
  return w->isVisible() && w->visibleRegion().boundingRect() == w->rect() &&
         w->window()->rect().contains(InWindow(*w->window(), w));
}

// The window's controls, each control's objectName its member's name.
inline std::vector<QWidget*> Controls(const Form1& form) {
  return {
      form.ListView1,   form.PushButton4, form.PushButton5, form.PushButton2, form.PushButton3,
      form.PushButton6, form.PushButton7, form.Frame1,      form.Option1,     form.Frame3,
      form.Check1,      form.Check2,      form.Option2,     form.Frame2,      form.Option3,
      form.Option4,     form.Option5,     form.Option7,     form.Option6,     form.Text1,
      form.Frame4,      form.Text2,       form.PushButton1, form.PushButton8, form.ProgressBar1};
}

// Sets the application's palette while it lives, as a desktop's colour scheme would.
class ApplicationPalette {
 public:
  explicit ApplicationPalette(const QPalette& palette) : saved_(QApplication::palette()) {
    QApplication::setPalette(palette);
  }
  ~ApplicationPalette() { QApplication::setPalette(saved_); }
  ApplicationPalette(const ApplicationPalette&) = delete;
  ApplicationPalette& operator=(const ApplicationPalette&) = delete;

 private:
  QPalette saved_;
};

// Sets the application's general font while it lives, as the desktop's font setting would.
class ApplicationFont {
 public:
  explicit ApplicationFont(const QFont& font) : saved_(QApplication::font()) {
    QApplication::setFont(font);
  }
  ~ApplicationFont() { QApplication::setFont(saved_); }
  ApplicationFont(const ApplicationFont&) = delete;
  ApplicationFont& operator=(const ApplicationFont&) = delete;

 private:
  QFont saved_;
};

// A dark colour scheme of the kind desktops offer: light text on dark grey.
inline QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x31, 0x36, 0x3b), base(0x23, 0x26, 0x29), text(0xef, 0xf0, 0xf1);
  const QColor disabled(0x7f, 0x83, 0x87);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::Light, QColor(0x47, 0x4d, 0x54));
  p.setColor(QPalette::Midlight, QColor(0x3c, 0x41, 0x47));
  p.setColor(QPalette::Mid, QColor(0x25, 0x28, 0x2b));
  p.setColor(QPalette::Dark, QColor(0x1b, 0x1e, 0x20));
  p.setColor(QPalette::Shadow, Qt::black);
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabled);
  }
  return p;
}

// Shows `window` and makes it the active window, so that its keys and Tab work.
inline bool ShowActive(QWidget& window) {
  window.show();
  QApplication::setActiveWindow(&window);
  return QTest::qWaitForWindowActive(&window);
}

}  // namespace weftline::testing
