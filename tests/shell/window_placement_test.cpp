// The window's place, size and maximised state and the list column's width, kept between runs.
#include "shell/window_placement.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>

#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/window_probe.h"

namespace weftline::testing {
namespace {

using WindowPlacementTest = GuiTest;

TEST(OnScreenTest, AWindowCountsAsShownWhenAPieceOfItsTopStripIsOnAScreen) {
  // Two screens side by side: 1600 x 1200 at the origin and 1280 x 1024 to its right.
  const QList<QRect> screens = {QRect(0, 0, 1600, 1200), QRect(1600, 0, 1280, 1024)};
  struct Case {
    const char* what;
    QRect geometry;
    bool shown;
  } cases[] = {
      {"inside the first screen", {100, 100, 700, 800}, true},
      {"across both screens", {1550, 100, 700, 800}, true},
      {"on the second screen only", {2000, 50, 700, 800}, true},
      {"far away", {-5000, -5000, 700, 800}, false},
      {"only its right edge on the left of the first", {-650, 100, 700, 800}, false},
      {"80 pixels of it on the left", {-620, 100, 700, 800}, true},
      {"its top above the screens", {100, -10, 700, 800}, false},
      {"its top below the first screen", {100, 1190, 700, 800}, false},
      {"below the second screen, beside the first", {1700, 1100, 700, 80}, false},
      {"a small window wholly inside", {10, 10, 40, 10}, true},
  };
  // The cases bracket the rule: at x -650 only 50 pixels show and the window fails, at -620 80
  // pixels show and it passes, and a top at y -10 fails even though most of the window is on
  // screen.
  for (const Case& c : cases) EXPECT_EQ(IsOnScreen(c.geometry, screens), c.shown) << c.what;
}

TEST(OnScreenTest, ASizeShrinksToFitTheScreenWithItsFrame) {
  // With the frame added, 716 + 30 is more than 600, so the height becomes 600 - 30 = 570; 536 + 4
  // fits, so the width stays.
  EXPECT_EQ(FitInside({536, 716}, {800, 600}, {4, 30}), QSize(536, 570));
  EXPECT_EQ(FitInside({2000, 500}, {1600, 1200}, {4, 30}), QSize(1596, 500));
  EXPECT_EQ(FitInside({536, 716}, {1600, 1200}, {4, 30}), QSize(536, 716));
}

TEST_F(WindowPlacementTest, TheStoredPlaceSizeStateAndColumnWidthComeBack) {
  // Geometry is stored as "x,y,width,height", and the column width in twips.
  Store("WindowGeometry", "100,120,700,800");
  Store("WindowMaximized", "false");
  Store("ListColumnWidth", "9000");
  auto form = LoadForm();
  // The stored geometry applies from loading on, before show, and show keeps it.
  EXPECT_EQ(form->geometry(), QRect(100, 120, 700, 800));
  form->show();
  EXPECT_EQ(form->geometry(), QRect(100, 120, 700, 800));
  // 9000 twips are 600 pixels at the list's default width; the window is 164 wider.
  EXPECT_EQ(form->ListView1->ColumnWidth(), 600);
  EXPECT_EQ(form->ListView1->header()->sectionSize(0), 600 + 164);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(WindowPlacementTest, AMaximisedWindowOpensMaximisedAndKeepsItsNormalPlace) {
  Store("WindowGeometry", "100,120,700,800");
  Store("WindowMaximized", "true");
  auto form = LoadForm();
  form->show();
  // Maximising goes through the window system, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMaximized(); }));
  form->showNormal();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isMaximized(); }));
  // showNormal returns to the stored geometry, so the normal place was kept while maximised.
  EXPECT_EQ(form->geometry(), QRect(100, 120, 700, 800));
}

TEST_F(WindowPlacementTest, DamagedOrOffScreenValuesLeaveTheDefaultsSilently) {
  // The geometry a form gets when nothing usable is stored; the lambda lets that form be destroyed
  // before the cases run.
  const QRect fresh = [this] {
    auto form = LoadForm();
    return form->geometry();
  }();
  struct Case {
    const char* geometry;
    const char* maximized;
    const char* column;
  } cases[] = {
      {"abc", "maybe", "wide"},
      {"1,2,3", "", "0"},
      {"1,2,3,4,5", "2", "-3"},
      {"10,10,0,100", "yes", "99999999"},
      {"-5000,-5000,700,800", "false", "1e3"},
      {"100,1190,700,800", "false", ""},
  };
  // Each case spoils all three values at once: too few or too many fields, a zero width, a place
  // off screen or below it, words, an empty value, and column widths that are zero, negative, huge
  // or in exponent form.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geometry);
    Store("WindowGeometry", c.geometry);
    Store("WindowMaximized", c.maximized);
    Store("ListColumnWidth", c.column);
    auto form = LoadForm();
    EXPECT_EQ(form->geometry(), fresh);
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    // 433 pixels is the column's default width.
    EXPECT_EQ(form->ListView1->ColumnWidth(), 433);
    // Bad values fall back to the defaults without any message.
    EXPECT_TRUE(dialogs_.messages.empty());
  }
}

TEST_F(WindowPlacementTest, AStoredSizeLargerThanTheScreenShrinksToFitIt) {
  Store("WindowGeometry", "0,30,5000,5000");
  auto form = LoadForm();
  form->show();
  const QRect screen = form->screen()->availableGeometry();
  // The frame must end up inside the screen's available area, and a height above 1000 shows the
  // stored size was shrunk to fit, not dropped.
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(form->frameGeometry()); }));
  EXPECT_GT(form->height(), 1000);
  EXPECT_TRUE(WhollyInView(form->StatusLine1));
}

TEST_F(WindowPlacementTest, ChangesAreWrittenAMomentAfterTheLast) {
  auto form = LoadForm();
  form->show();
  form->setGeometry(150, 160, 640, 700);
  // Only the second geometry may be stored, since writing waits a moment after the last change.
  form->setGeometry(150, 160, 650, 720);
  const auto stored = [this](const char* key) { return Stored(key).toString(); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("WindowGeometry") == "150,160,650,720"; }));
  EXPECT_EQ(stored("WindowMaximized"), "false");

  form->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("WindowMaximized") == "true"; }));
  // Whatever the maximising still queued is written now, not a moment later.
  QCoreApplication::processEvents();
  // WriteNow writes whatever is waiting at once, instead of after the delay.
  form->placement().WriteNow();
  // The place the window goes back to, not the maximised one.
  EXPECT_EQ(stored("WindowGeometry"), "150,160,650,720");
  form->showNormal();

  // A drag of the column's divider (here at the list's default width: 114 pixels wider).
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("WindowMaximized") == "false"; }));
  // At the default size, 433 + 167 = 600 pixels, which is 9000 twips as in the first test.
  form->resize(form->DefaultSize());
  form->ListView1->header()->resizeSection(0, 433 + 167);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("ListColumnWidth") == "9000"; }));
}

// In a window narrower than at start, the column ends at the list's visible edge, so a path
// shortened in the middle keeps its file name in view; a width dragged wider than the list is
// stored and comes back at the next start, with the scroll bar that shows the rest.
TEST_F(WindowPlacementTest, InANarrowWindowTheColumnFitsTheListAndADraggedWidthComesBack) {
  auto form = LoadForm();
  form->show();
  // 420 pixels is narrower than the starting width, so the column must shrink to the list's
  // viewport.
  form->resize(420, form->height());
  FileListView* list = form->ListView1;
  // The column fits when it exactly fills the viewport and leaves nothing to scroll sideways.
  const auto fits = [&list] {
    return list->header()->sectionSize(0) == list->viewport()->width() &&
           list->horizontalScrollBar()->maximum() == 0;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->width() == 420; }));
  EXPECT_TRUE(QTest::qWaitFor(fits));
  EXPECT_LT(list->viewport()->width(), 433);

  // This width is 300 pixels wider than the viewport, so the fit rule cannot produce it, and only
  // the stored value can bring it back.
  const int dragged = list->viewport()->width() + 300;
  list->header()->resizeSection(0, dragged);
  // Close only once the delayed write has stored a width.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Stored("ListColumnWidth").isValid(); }));
  form->close();
  // The first form is destroyed, so the next LoadForm reads the settings afresh.
  form.reset();

  form = LoadForm();
  form->show();
  list = form->ListView1;
  // The width of 420 comes back from the stored geometry.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->width() == 420; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->header()->sectionSize(0) == dragged; }))
      << list->header()->sectionSize(0) << " against " << dragged;
  // A column wider than the list leaves a range for the horizontal scroll bar.
  EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
}

TEST_F(WindowPlacementTest, ClosingWritesWhatIsWaiting) {
  auto form = LoadForm();
  form->show();
  form->setGeometry(210, 220, 600, 700);
  // Closing stores the waiting geometry at once, and exits_ records the single exit it causes.
  form->close();
  EXPECT_EQ(Stored("WindowGeometry").toString(), "210,220,600,700");
  EXPECT_EQ(exits_, 1);
}

TEST_F(WindowPlacementTest, ThePlaceAndTheColumnWidthAreOneReplacementOfTheSettingsFile) {
  auto form = LoadForm();
  form->show();
  form->setGeometry(210, 220, 600, 700);
  form->ListView1->header()->resizeSection(0, 500);
  // The counter starts after the changes, so it sees only what close writes; a count of one means
  // all three values went out in a single replacement of the file.
  ReplacementCounter replaced(config_, "Tarnwick.ini");
  form->close();
  EXPECT_EQ(replaced.Count(), 1);
  EXPECT_EQ(Stored("WindowGeometry").toString(), "210,220,600,700");
  EXPECT_EQ(Stored("WindowMaximized").toString(), "false");
  EXPECT_TRUE(Stored("ListColumnWidth").isValid());
}

}  // namespace
}  // namespace weftline::testing
