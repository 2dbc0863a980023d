// The window at twice the scale on a 1600 x 1200 screen, as a high-density desktop shows it:
// 800 x 600 pixels of room, less than the window's default size.
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/window_probe.h"

namespace weftline::testing {
namespace {

using WindowScaleTest = GuiTest;

TEST_F(WindowScaleTest, AtTwiceTheScaleTheWindowFitsAndStartJoiningStaysInView) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), 2.0);
  ASSERT_EQ(screen->availableGeometry().size(), QSize(800, 600));
  auto form = LoadForm();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return screen->availableGeometry().contains(form->frameGeometry()); }));
  EXPECT_LE(form->height(), 600);
  for (QWidget* w :
       {static_cast<QWidget*>(form->ListView1), static_cast<QWidget*>(form->PushButton4),
        static_cast<QWidget*>(form->PushButton5), static_cast<QWidget*>(form->PushButton8),
        static_cast<QWidget*>(form->ProgressBar1), static_cast<QWidget*>(form->StatusLine1)}) {
    EXPECT_TRUE(WhollyInView(w)) << w->objectName().toStdString();
  }
  // Everything between the list and Start Joining can be brought into view.
  QScrollArea* controls = form->ControlsArea();
  for (QWidget* w :
       {static_cast<QWidget*>(form->PushButton2), static_cast<QWidget*>(form->Frame1),
        static_cast<QWidget*>(form->Text2), static_cast<QWidget*>(form->PushButton1)}) {
    controls->ensureWidgetVisible(w, 0, 0);
    EXPECT_TRUE(WhollyInView(w)) << w->objectName().toStdString();
  }
  // Tab brings the control it reaches into view.
  ASSERT_TRUE(ShowActive(*form));
  controls->verticalScrollBar()->setValue(0);
  form->Check2->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form->Check2, Qt::Key_Tab);
  ASSERT_TRUE(form->Text2->hasFocus());
  EXPECT_TRUE(WhollyInView(form->Text2));
  // The layout's sizes are those of the default scale: the screen doubles them.
  EXPECT_EQ(form->PushButton8->height(), 27);
  EXPECT_EQ(form->width(), 536);
}

TEST_F(WindowScaleTest, MaximisedAtTwiceTheScaleTheWindowKeepsToTheScreen) {
  auto form = LoadForm();
  form->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMaximized(); }));
  const QRect screen = form->screen()->availableGeometry();
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(form->frameGeometry()); }));
  EXPECT_TRUE(WhollyInView(form->PushButton8));
  EXPECT_TRUE(WhollyInView(form->StatusLine1));
}

}  // namespace
}  // namespace weftline::testing
