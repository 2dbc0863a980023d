/*
 * Tests which pointer the window shows as the mouse moves over its parts. Each test loads a fresh
 * window through the fixture, sends it synthetic move events with MoveOver, and reads back either
 * the window's MousePointer value or the shape of its cursor. Buttons are expected to give 99 and
 * most other parts 0. A pointer value of 11, once set, must survive every move and is shown as the
 * application's override cursor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include "tests/shell/gui_fixture.h"

namespace weftline {
namespace {

using testing::GuiTest;
using HoverTest = GuiTest;

// Moves the pointer over the middle of `w`, as the window system would report it.
void MoveOver(QWidget* w) {
  // The middle in the widget's own coordinates; mapToGlobal gives the matching screen point, so
  // the event carries both positions, as a real move does.
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // sendEvent delivers at once rather than queuing, so the pointer is already updated when the
  // caller reads it.
  QApplication::sendEvent(w, &move);
}

TEST_F(HoverTest, ButtonsShowTheHandAndTheRestTheDefaultPointer) {
  auto form = LoadForm();
  // Buttons alternate with other parts, so each check sees the value change from the one before;
  // the last entry is the window itself.
  const std::pair<QWidget*, int> moves[] = {
      {form->PushButton1, 99}, {form->Frame1, 0},  {form->PushButton2, 99}, {form->Frame2, 0},
      {form->PushButton3, 99}, {form->Frame3, 0},  {form->PushButton4, 99}, {form->Frame4, 0},
      {form->PushButton5, 99}, {form->Option1, 0}, {form->PushButton6, 99}, {form->Option5, 0},
      {form->PushButton7, 99}, {form->Text1, 0},   {form->PushButton8, 99}, {form.get(), 0},
  };
  for (const auto& [widget, pointer] : moves) {
    MoveOver(widget);
    EXPECT_EQ(form->MousePointer(), pointer) << widget->objectName().toStdString();
  }
}

TEST_F(HoverTest, ControlsWithoutARuleKeepThePointer) {
  auto form = LoadForm();
  for (QWidget* w :
       {static_cast<QWidget*>(form->Check1), static_cast<QWidget*>(form->Check2),
        static_cast<QWidget*>(form->Text2), static_cast<QWidget*>(form->ProgressBar1)}) {
    // Passing over a button first sets 99, so finding 99 after the control shows that the control
    // left the pointer as it was.
    MoveOver(form->PushButton8);
    MoveOver(w);
    EXPECT_EQ(form->MousePointer(), 99) << w->objectName().toStdString();
  }
}

TEST_F(HoverTest, TheListResetsTheHandToTheDefault) {
  auto form = LoadForm();
  MoveOver(form->PushButton8);
  // A list view receives mouse events through its viewport, so the move goes there rather than to
  // the view.
  MoveOver(form->ListView1->viewport());
  EXPECT_EQ(form->MousePointer(), 0);
}

TEST_F(HoverTest, TheHandWithoutAnImageIsTheDesktopsHand) {
  auto form = LoadForm();
  MoveOver(form->PushButton2);
  EXPECT_EQ(form->cursor().shape(), Qt::PointingHandCursor);
  MoveOver(form->Frame1);
  EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HoverTest, TheBusyPointerIsNeverReplaced) {
  auto form = LoadForm();
  // Set before any move, so every move below must leave 11 in place.
  form->SetMousePointer(11);
  for (QWidget* w : {static_cast<QWidget*>(form->PushButton8), static_cast<QWidget*>(form->Frame1),
                     static_cast<QWidget*>(form->Option2), static_cast<QWidget*>(form.get())}) {
    MoveOver(w);
    EXPECT_EQ(form->MousePointer(), 11);
  }
  // The value 11 is shown through the application-wide override cursor, which setting 0 removes
  // again.
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  form->SetMousePointer(0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace weftline
