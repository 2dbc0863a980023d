// The window at any size: larger, smaller, maximised, and with a large desktop font. These
// tests run on a 1600 x 1200 screen, larger than the window's default size.
#include "shell/window_layout.h"

#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <map>

#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/window_probe.h"

namespace weftline::testing {
namespace {

using WindowLayoutTest = GuiTest;

TEST(LayoutScaleTest, GrowsOnlyForADesktopFontAboveTenPoints) {
  struct Case {
    QFont font;
    double growth;
  } cases[] = {
      {QFont("DejaVu Sans", 8), 1.0},
      {QFont("DejaVu Sans", 10), 1.0},
      {QFont("DejaVu Sans", 12), 1.2},
      {QFont("DejaVu Sans", 15), 1.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(LayoutScale::ForDesktopFont(c.font).growth(), c.growth) << c.font.pointSize();
  }
  QFont pixels("DejaVu Sans");
  pixels.setPixelSize(20);  // 15 points at 96 dots an inch
  EXPECT_DOUBLE_EQ(LayoutScale::ForDesktopFont(pixels).growth(), 1.5);
  // Rounded as the layout table's twips are: half a pixel up.
  EXPECT_EQ(LayoutScale(1.0).Px(2535), 169);
  EXPECT_EQ(LayoutScale(1.0).Px(7), 0);
  EXPECT_EQ(LayoutScale(1.0).Px(8), 1);
  EXPECT_EQ(LayoutScale(1.5).Px(405), 41);
}

// How a control follows a change of the window's size, along each axis: its left or top edge
// moves with the change, or its width or height takes it.
struct Follows {
  bool x, width, y, height;
};

TEST_F(WindowLayoutTest, ALargerWindowGivesTheListTheRoomAndWidensTheFrames) {
  auto form = LoadForm();
  form->show();
  const QSize start = form->size();
  const std::map<QWidget*, Follows> rules = {
      {form->ListView1, {false, true, false, true}},
      {form->PushButton4, {true, false, false, false}},
      {form->PushButton5, {true, false, false, false}},
      {form->PushButton2, {false, false, true, false}},
      {form->PushButton6, {false, false, true, false}},
      {form->PushButton3, {true, false, true, false}},
      {form->PushButton7, {true, false, true, false}},
      {form->Frame1, {false, true, true, false}},
      {form->Frame2, {false, true, true, false}},
      {form->Frame3, {false, true, true, false}},
      {form->Frame4, {false, true, true, false}},
      {form->Option1, {false, false, true, false}},
      {form->Option2, {false, false, true, false}},
      {form->Option6, {false, false, true, false}},
      {form->Check2, {false, false, true, false}},
      {form->Text1, {false, false, true, false}},
      {form->Text2, {false, true, true, false}},
      {form->PushButton1, {true, false, true, false}},
      {form->PushButton8, {false, true, true, false}},
      {form->ProgressBar1, {false, true, true, false}},
      {form->StatusLine1, {false, true, true, false}},
  };
  std::map<QWidget*, QRect> before;
  for (const auto& [w, rule] : rules) before[w] = InWindow(*form, w);
  const int column = form->ListView1->header()->sectionSize(0);
  const QSize growths[] = {{400, 0}, {0, 300}, {464, 284}, {1000, 400}};
  for (const QSize& grow : growths) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(grow.width()).arg(grow.height()).toStdString());
    form->resize(start + grow);
    ASSERT_EQ(form->size(), start + grow);
    for (const auto& [w, rule] : rules) {
      SCOPED_TRACE(w->objectName().toStdString());
      const QRect was = before[w];
      const QRect now = InWindow(*form, w);
      EXPECT_EQ(now.x(), was.x() + (rule.x ? grow.width() : 0));
      EXPECT_EQ(now.width(), was.width() + (rule.width ? grow.width() : 0));
      EXPECT_EQ(now.y(), was.y() + (rule.y ? grow.height() : 0));
      EXPECT_EQ(now.height(), was.height() + (rule.height ? grow.height() : 0));
    }
    // The list's column widens with it, so long paths get the room.
    EXPECT_EQ(form->ListView1->header()->sectionSize(0), column + grow.width());
  }
}

TEST_F(WindowLayoutTest, ASmallerWindowTakesTheListsHeightFirstThenScrollsTheControls) {
  auto form = LoadForm();
  form->show();
  const QSize start = form->size();
  QScrollArea* controls = form->ControlsArea();
  const QRect start_button = InWindow(*form, form->PushButton8);
  const int start_list = form->ListView1->height();
  const int start_frame = form->Frame1->height();

  // A little lower: only the list gives way.
  form->resize(start - QSize(0, 60));
  EXPECT_EQ(form->ListView1->height(), start_list - 60);
  EXPECT_EQ(InWindow(*form, form->PushButton8), start_button.translated(0, -60));
  EXPECT_EQ(controls->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(form->Frame1->height(), start_frame);

  // As low as it goes: the list and the Move buttons at their least, the controls between the
  // list and Start Joining scrolled, and Start Joining, the progress bar and the status line
  // whole at the bottom.
  // The list and the Move buttons beside it at their least: six rows, and each button's
  // caption.
  const int move_buttons = form->PushButton4->minimumSizeHint().height() + 8 +
                           form->PushButton5->minimumSizeHint().height();
  const int least = std::max(form->ListView1->sizeHint().height(), move_buttons);
  form->resize(start.width(), 100);
  EXPECT_EQ(form->size(), QSize(start.width(), form->minimumSize().height()));
  EXPECT_LT(form->height(), 400);
  EXPECT_EQ(form->ListView1->height(), least);
  // The Move buttons give way as far as the list does, never below their captions.
  EXPECT_LE(InWindow(*form, form->PushButton5).bottom(), InWindow(*form, form->ListView1).bottom());
  for (QPushButton* move : {form->PushButton4, form->PushButton5}) {
    EXPECT_GE(move->height(), move->minimumSizeHint().height());
    EXPECT_LT(move->height(), move->maximumHeight());
  }
  EXPECT_GT(controls->verticalScrollBar()->maximum(), 0);
  for (QWidget* w :
       {static_cast<QWidget*>(form->PushButton8), static_cast<QWidget*>(form->ProgressBar1),
        static_cast<QWidget*>(form->StatusLine1)}) {
    EXPECT_TRUE(WhollyInView(w)) << w->objectName().toStdString();
  }
  EXPECT_LT(InWindow(*form, form->PushButton8).bottom(), InWindow(*form, form->ProgressBar1).y());
  EXPECT_LT(InWindow(*form, form->ProgressBar1).bottom(), InWindow(*form, form->StatusLine1).y());
  // What is scrolled away can be scrolled to, as Tab into it does.
  controls->ensureWidgetVisible(form->Text2);
  EXPECT_TRUE(WhollyInView(form->Text2));

  // Between the two: once the list is at its least, the gaps inside the frames give way before
  // anything scrolls.
  form->resize(start);
  const int list_room = form->ListView1->height() - least;
  form->resize(start - QSize(0, list_room + 20));
  EXPECT_EQ(form->ListView1->height(), least);
  EXPECT_EQ(controls->verticalScrollBar()->maximum(), 0);
  EXPECT_LT(form->Frame1->height(), start_frame);
  EXPECT_TRUE(WhollyInView(form->Frame4));
}

TEST_F(WindowLayoutTest, MaximisedTheWindowFillsTheScreenAndTheListTakesTheRoom) {
  auto form = LoadForm();
  form->show();
  // What the list leaves of the window's width, and the buttons' sizes, at the default size.
  const int beside_list = form->width() - form->ListView1->width();
  const QSize add_files = form->PushButton2->size(), move_up = form->PushButton4->size();
  form->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMaximized(); }));
  const QRect screen = form->screen()->availableGeometry();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().width() >= screen.width() - 1; }));
  EXPECT_TRUE(screen.contains(form->frameGeometry()));
  EXPECT_GT(form->ListView1->width(), form->DefaultSize().width() - beside_list);
  EXPECT_EQ(form->ListView1->width(), form->width() - beside_list);
  EXPECT_EQ(form->PushButton2->size(), add_files);
  EXPECT_EQ(form->PushButton4->size(), move_up);
  EXPECT_TRUE(WhollyInView(form->StatusLine1));
}

// Every control's rectangle in its container; no two controls of one container overlap, and
// every caption fits its control.
void ExpectNothingCutOrOverlapping(const Form1& form) {
  const std::vector<QWidget*> controls = Controls(form);
  for (QWidget* a : controls) {
    SCOPED_TRACE(a->objectName().toStdString());
    for (QWidget* b : controls) {
      if (a == b || a->parentWidget() != b->parentWidget()) continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry())) << b->objectName().toStdString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(a)) {
      const QString caption = QString(button->text()).remove(QLatin1Char('&'));
      const int needed = button->fontMetrics().horizontalAdvance(caption);
      // Move Up and Move Down wrap their captions word by word.
      int widest_word = 0;
      for (const QString& word : caption.split(QLatin1Char(' '))) {
        widest_word = std::max(widest_word, button->fontMetrics().horizontalAdvance(word));
      }
      const bool wraps = a == form.PushButton4 || a == form.PushButton5;
      EXPECT_LE(wraps ? widest_word : needed, button->width());
      EXPECT_GE(button->height(), button->fontMetrics().height());
    }
  }
}

TEST_F(WindowLayoutTest, ALargerDesktopFontGrowsTheWindowsFontsAndLayout) {
  struct Case {
    int points;
    double growth;
  } cases[] = {{8, 1.0}, {10, 1.0}, {12, 1.2}, {15, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    const ApplicationFont desktop(QFont(QStringLiteral("DejaVu Sans"), c.points));
    auto form = LoadForm();
    form->show();
    EXPECT_DOUBLE_EQ(form->font().pointSizeF(), 9 * c.growth);
    EXPECT_TRUE(form->font().bold());
    EXPECT_DOUBLE_EQ(form->PushButton8->font().pointSizeF(), 11.25 * c.growth);
    EXPECT_DOUBLE_EQ(form->StatusLine1->font().pointSizeF(), 9 * c.growth);
    // The menus read in the desktop's own font.
    EXPECT_EQ(form->MenuBar->font().pointSize(), c.points);
    const LayoutScale scale(c.growth);
    EXPECT_EQ(form->ClientArea().size(), QSize(scale.Px(8040), scale.Px(10110)));
    EXPECT_EQ(form->PushButton8->height(), scale.Px(405));
    EXPECT_EQ(form->PushButton2->size(), QSize(scale.Px(3840), scale.Px(405)));
    EXPECT_EQ(form->Option3->height(), scale.Px(255));
    EXPECT_EQ(form->ListView1->ColumnWidth(), scale.Px(6500));
    ExpectNothingCutOrOverlapping(*form);
  }
}

TEST_F(WindowLayoutTest, TheWindowNeverOpensLargerThanItsScreen) {
  // Grown 2.4 times, the layout table's window would be some 1,290 by 1,700 pixels.
  const ApplicationFont desktop(QFont(QStringLiteral("DejaVu Sans"), 24));
  auto form = LoadForm();
  form->show();
  const QRect screen = form->screen()->availableGeometry();
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(form->frameGeometry()); }));
  EXPECT_LT(form->height(), LayoutScale(2.4).Px(10110));
  for (QWidget* w :
       {static_cast<QWidget*>(form->PushButton8), static_cast<QWidget*>(form->ProgressBar1),
        static_cast<QWidget*>(form->StatusLine1)}) {
    EXPECT_TRUE(WhollyInView(w)) << w->objectName().toStdString();
  }
}

}  // namespace
}  // namespace weftline::testing
