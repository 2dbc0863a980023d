#include "shell/skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include "common/failure.h"
#include "tests/shell/gui_fixture.h"

namespace weftline {
namespace {

using testing::GuiTest;
using SkinTest = GuiTest;

QList<QWidget*> ColouredControls(Form1& form) {
  return {form.Frame1,  form.Frame2,  form.Frame3,  form.Frame4,  form.Option1,
          form.Option2, form.Option3, form.Option4, form.Option5, form.Option6,
          form.Option7, form.Check1,  form.Check2};
}

TEST_F(SkinTest, WithoutTheSkinFileFramesOptionsAndChecksAreWhite) {
  auto form = LoadForm();
  // White is the light palette's field colour, and the captions take the field's text colour.
  ASSERT_EQ(qApp->palette().color(QPalette::Base), QColor(Qt::white));
  for (QWidget* w : ColouredControls(*form)) {
    EXPECT_EQ(w->palette().color(w->backgroundRole()), QColor(Qt::white))
        << w->objectName().toStdString();
    EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::WindowText),
              qApp->palette().color(QPalette::Active, QPalette::Text))
        << w->objectName().toStdString();
    EXPECT_TRUE(w->autoFillBackground());
  }
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_TRUE(form->styleSheet().isEmpty());
  EXPECT_TRUE(form->WindowBody()->styleSheet().isEmpty());
  EXPECT_EQ(dialogs_.messages.size(), 0u);
}

TEST_F(SkinTest, AFolderNamedLikeTheSkinFileIsNoSkin) {
  QDir().mkpath(program_ + "/x/o.cjs");
  auto form = LoadForm();
  EXPECT_EQ(form->Option1->palette().color(form->Option1->backgroundRole()), QColor(Qt::white));
  EXPECT_TRUE(form->WindowBody()->styleSheet().isEmpty());
  EXPECT_EQ(dialogs_.messages.size(), 0u);
}

TEST_F(SkinTest, WithTheSkinFileControlsTakeTheButtonFaceAndTheSkinIsApplied) {
  CopyBesideProgram("x/o.cjs");
  auto form = LoadForm();
  QWidget* body = form->WindowBody();
  EXPECT_EQ(body->backgroundRole(), QPalette::Button);
  for (QWidget* w : ColouredControls(*form)) {
    EXPECT_EQ(w->backgroundRole(), QPalette::Button) << w->objectName().toStdString();
  }
  QFile sheet(program_ + "/x/o.cjs");
  ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
  EXPECT_EQ(body->styleSheet(), QString::fromUtf8(sheet.readAll()));
  // Only the window's own controls wear it: dialogs and menus (children of the window, not of
  // its body) keep the desktop's look.
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_TRUE(form->styleSheet().isEmpty());
  EXPECT_EQ(form->skin().ApplyOptions() & SkinFramework::kSkinWindows, SkinFramework::kSkinWindows);
  EXPECT_EQ(dialogs_.messages.size(), 0u);
}

TEST_F(SkinTest, ApplyingKeepsOtherOptionBitsAndNeedsTheSwitches) {
  QWidget window;
  SkinFramework skin;
  skin.SetApplyOptions(6);
  skin.ApplyWindow(window);  // nothing loaded, nothing switched on
  EXPECT_TRUE(window.styleSheet().isEmpty());
  QDir().mkpath(program_ + "/x");
  QFile file(program_ + "/x/o.cjs");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("QWidget { color: #102030; }");
  file.close();
  ApplySkin(window, program_, skin);
  EXPECT_EQ(skin.ApplyOptions(), 7);
  EXPECT_EQ(window.styleSheet(), "QWidget { color: #102030; }");
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST(SkinFrameworkTest, ASkinThatCannotBeReadFails) {
  SkinFramework skin;
  EXPECT_THROW(skin.LoadSkin("/nonexistent/x/o.cjs", QString()), Failure);
}

}  // namespace
}  // namespace weftline
