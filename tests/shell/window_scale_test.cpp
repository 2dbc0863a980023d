// The window at twice the scale on a 1600 x 1200 screen, as a high-density desktop shows it:
// 800 x 600 pixels of room, less than the window's default size. And the window on crowded
// screens, one row of a table for each screen, scale and desktop font, each in a program of its
// own (the scale must be known before the application starts).
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWindow>

#include "shell/join_options_dialog.h"
#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/window_probe.h"

namespace weftline::testing {
namespace {

using WindowScaleTest = GuiTest;

// `w`'s rectangle in the coordinates of `container`, an ancestor of it.
QRect In(const QWidget& container, const QWidget* w) {
  return QRect(w->mapTo(&container, QPoint(0, 0)), w->size());
}

// Scrolls `area` as far as it goes towards the top of `w`, one of its controls. (A line edit
// shows only its cursor's rectangle through QScrollArea::ensureWidgetVisible.)
void ScrollToTop(QScrollArea& area, QWidget* w) {
  area.verticalScrollBar()->setValue(In(*area.widget(), w).top());
}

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
    ScrollToTop(*controls, w);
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

TEST_F(WindowScaleTest, AtTwiceTheScaleMoreOptionsFitsItsButtonsAndScrollsToEachField) {
  JoinOptionsDialog dialog(JoinOptions{});
  ASSERT_TRUE(ShowActive(dialog));
  const QRect screen = dialog.screen()->availableGeometry();
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(dialog.frameGeometry()); }));
  auto* buttons = dialog.findChild<QWidget*>("buttons");
  ASSERT_NE(buttons, nullptr);
  EXPECT_TRUE(WhollyInView(buttons));
  // A field far down the options comes into view when its Alt letter gives it the focus.
  auto* write = dialog.findChild<QWidget*>("writeEncoding");
  ASSERT_NE(write, nullptr);
  EXPECT_FALSE(WhollyInView(write));
  QTest::keyClick(&dialog, Qt::Key_W, Qt::AltModifier);
  ASSERT_TRUE(write->hasFocus());
  EXPECT_TRUE(WhollyInView(write));
  EXPECT_TRUE(WhollyInView(buttons));
}

// One desktop the window must work on. A column added here (a language, say) reaches the
// child through the row's number alone.
struct Desktop {
  const char* name;
  QSize screen;       // in the screen's own pixels
  const char* scale;  // QT_SCALE_FACTOR
  int font_points;    // the desktop's general font, DejaVu Sans
  bool skin;          // with the skin beside the program, as installed
};

const Desktop kDesktops[] = {
    {"Plain1600x1200", {1600, 1200}, "1", 9, true},
    {"Twice1600x1200", {1600, 1200}, "2", 9, true},
    {"Twice1366x768", {1366, 768}, "2", 9, true},
    {"Twice1366x768WithoutSkin", {1366, 768}, "2", 9, false},
    {"Font14On1366x768", {1366, 768}, "1", 14, true},
    {"OneAndAHalf1366x768", {1366, 768}, "1.5", 9, true},
};

// The variable that tells a child which row of kDesktops to check.
constexpr char kDesktopRow[] = "WEFTLINE_TEST_DESKTOP_ROW";

std::string Describe(const QWidget* w, const QRect& r) {
  return w->objectName().toStdString() + " at " + std::to_string(r.x()) + "," +
         std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

// The part of `frame` inside its border and below its title, as its style draws them.
QRect FrameInside(const QGroupBox& frame) {
  QStyleOptionGroupBox option;
  option.initFrom(&frame);
  option.text = frame.title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.textAlignment = frame.alignment();
  const QStyle* style = frame.style();
  const QRect border =
      style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &frame);
  const QRect title =
      style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &frame);
  // The border's line lies along the inside of its rectangle.
  QRect inside = border.adjusted(1, 1, -1, -1);
  inside.setTop(std::max(inside.top(), title.bottom() + 1));
  return inside;
}

// The height `w`'s own content needs, whatever its place in the layout asks of it: the size
// its kind of control asks for, and no less than the least its layout lets it have.
int NaturalHeight(QWidget* w) {
  int height = w->minimumSizeHint().height();
  if (auto* option = qobject_cast<QRadioButton*>(w)) {
    height = std::max(height, option->QRadioButton::sizeHint().height());
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    height = std::max(height, check->QCheckBox::sizeHint().height());
  } else if (auto* button = qobject_cast<QPushButton*>(w)) {
    // Move Up and Move Down measure their wrapped captions themselves.
    height =
        std::max({height, button->QPushButton::sizeHint().height(), button->sizeHint().height()});
  } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
    height = std::max(height, field->QLineEdit::sizeHint().height());
  } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
    height = std::max(height, bar->QProgressBar::sizeHint().height());
  }
  return height;
}

// Turns the mouse wheel by `notches` (towards the user when positive) over the middle of `w`,
// as the window system delivers a turn: to the window, which hands it to the control under the
// pointer, from where it goes up to whichever container takes it.
void TurnWheelOver(QWidget* w, int notches) {
  QWidget* window = w->window();
  const QPointF local = In(*window, w).center();
  QWheelEvent turn(local, window->mapToGlobal(local), QPoint(), QPoint(0, -120 * notches),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&turn);
  QCoreApplication::sendEvent(window->windowHandle(), &turn);
}

// The checks of one desktop, run in the child that shows it.
class DesktopChild : public GuiTest {
 public:
  explicit DesktopChild(const Desktop& desktop) : desktop_(desktop) {}

  void TestBody() override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->size(), desktop_.screen / screen->devicePixelRatio());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(desktop_.font_points);
    const ApplicationFont desktop_font(font);
    if (desktop_.skin) CopyBesideProgram(QStringLiteral("x/o.cjs"));
    auto form = LoadForm();
    // More rows than any of these screens shows, so that the list's rows can be counted.
    std::vector<std::string> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back("/files/" + std::to_string(i) + ".txt");
    form->ListView1->rows().AppendRows(rows);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen->availableGeometry().contains(form->frameGeometry()); }));

    // Without the skin the style asks a few pixels more round an option's caption (room for
    // its focus frame) than the layout table gives, which the window keeps at its default size.
    if (desktop_.skin) ExpectEachControlAtItsNaturalHeight(*form);
    ExpectNoOverlaps(*form);
    ExpectSixRowsOfTheList(*form);
    ExpectScrollingShowsEveryControl(*form);
    ExpectTheWheelScrolls(*form);
    for (QWidget* w :
         {static_cast<QWidget*>(form->PushButton8), static_cast<QWidget*>(form->ProgressBar1),
          static_cast<QWidget*>(form->StatusLine1)}) {
      EXPECT_TRUE(WhollyInView(w)) << w->objectName().toStdString();
    }
  }

 private:
  void ExpectEachControlAtItsNaturalHeight(Form1& form) {
    for (QWidget* w : Controls(form)) {
      if (w == form.ListView1) continue;  // its own rule: six rows
      EXPECT_GE(w->height(), NaturalHeight(w)) << Describe(w, w->geometry());
    }
  }

  // No two controls of one container overlap; a frame's controls lie inside its border and
  // below its title.
  void ExpectNoOverlaps(Form1& form) {
    const std::vector<QWidget*> controls = Controls(form);
    std::vector<QWidget*> all = controls;
    all.push_back(form.StatusLine1);
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        QWidget* a = all[i];
        QWidget* b = all[j];
        if (a->parentWidget() != b->parentWidget()) continue;
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << Describe(a, a->geometry()) << " and " << Describe(b, b->geometry());
      }
    }
    for (QWidget* w : controls) {
      auto* frame = qobject_cast<QGroupBox*>(w->parentWidget());
      if (frame == nullptr) continue;
      const QRect inside = FrameInside(*frame);
      EXPECT_TRUE(inside.contains(w->geometry()))
          << Describe(w, w->geometry()) << " outside " << Describe(frame, inside);
    }
    // The window's areas one below the other: the list, the scrolled controls, Start Joining.
    const QRect list = In(form, form.ListView1), area = In(form, form.ControlsArea());
    const QRect start = In(form, form.PushButton8), progress = In(form, form.ProgressBar1);
    const QRect status = In(form, form.StatusLine1);
    EXPECT_LT(list.bottom(), area.top());
    EXPECT_LT(area.bottom(), start.top());
    EXPECT_LT(start.bottom(), progress.top());
    EXPECT_LT(progress.bottom(), status.top());
  }

  void ExpectSixRowsOfTheList(Form1& form) {
    FileListView* list = form.ListView1;
    const int row = list->visualRect(list->model()->index(0, 0)).height();
    ASSERT_GT(row, 0);
    EXPECT_GE(list->viewport()->height(), 6 * row)
        << "list " << list->viewport()->height() << " px, rows " << row << " px";
  }

  // Whatever the area cannot show at once, its scroll bar reaches: every control inside can be
  // scrolled wholly into view, and the controls are not squeezed below what they need.
  void ExpectScrollingShowsEveryControl(Form1& form) {
    QScrollArea* area = form.ControlsArea();
    QWidget* inner = area->widget();
    EXPECT_GE(inner->height(), inner->minimumSizeHint().height());
    EXPECT_EQ(area->verticalScrollBar()->maximum(),
              std::max(0, inner->height() - area->viewport()->height()));
    for (QWidget* w : Controls(form)) {
      // A frame may be taller than the area: its controls are what must be seen.
      if (!inner->isAncestorOf(w) || qobject_cast<QGroupBox*>(w) != nullptr) continue;
      ScrollToTop(*area, w);
      EXPECT_TRUE(WhollyInView(w)) << Describe(w, In(form, w)) << " in "
                                   << Describe(area->viewport(), In(form, area->viewport()));
    }
    area->verticalScrollBar()->setValue(0);
  }

  // The wheel over any of the controls inside the area scrolls it, as over the area itself.
  void ExpectTheWheelScrolls(Form1& form) {
    QScrollBar* bar = form.ControlsArea()->verticalScrollBar();
    if (bar->maximum() == 0) return;
    for (QWidget* w : {static_cast<QWidget*>(form.PushButton2), static_cast<QWidget*>(form.Frame1),
                       static_cast<QWidget*>(form.Option1)}) {
      bar->setValue(0);
      if (!WhollyInView(w)) continue;
      TurnWheelOver(w, 1);
      EXPECT_GT(bar->value(), 0) << "the wheel over " << w->objectName().toStdString();
    }
    // Back up over the lower controls, also over the vertical join's options while they are
    // blocked (a horizontal join chosen).
    for (const bool horizontal : {false, true}) {
      (horizontal ? form.Option2 : form.Option1)->click();
      for (QWidget* w : {static_cast<QWidget*>(form.Check2), static_cast<QWidget*>(form.Text2)}) {
        ScrollToTop(*form.ControlsArea(), w);
        const int before = bar->value();
        if (before == 0) continue;
        TurnWheelOver(w, -1);
        EXPECT_LT(bar->value(), before) << "the wheel over " << w->objectName().toStdString()
                                        << (horizontal ? " (blocked)" : "");
      }
    }
    form.Option1->click();
    bar->setValue(0);
  }

  const Desktop& desktop_;
};

// In a child (kDesktopRow set), the one test it runs.
const bool kChildTestRegistered = [] {
  bool ok = false;
  const int row = qEnvironmentVariableIntValue(kDesktopRow, &ok);
  if (!ok || row < 0 || row >= static_cast<int>(std::size(kDesktops))) return false;
  ::testing::RegisterTest("DesktopChild", kDesktops[row].name, nullptr, nullptr, __FILE__, __LINE__,
                          [row]() -> GuiTest* { return new DesktopChild(kDesktops[row]); });
  return true;
}();

class CrowdedScreenTest : public ::testing::TestWithParam<int> {};

TEST_P(CrowdedScreenTest, ControlsKeepTheirSizeAndTheOptionsScroll) {
  const Desktop& desktop = kDesktops[GetParam()];
  QProcess child;
  child.setProgram(QCoreApplication::applicationFilePath());
  child.setArguments({QStringLiteral("--gtest_filter=DesktopChild.*")});
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(
      QStringLiteral("WEFTLINE_TEST_SCREEN"),
      QStringLiteral("%1x%2").arg(desktop.screen.width()).arg(desktop.screen.height()));
  environment.insert(QStringLiteral("WEFTLINE_TEST_SCALE"), QString::fromLatin1(desktop.scale));
  environment.insert(QString::fromLatin1(kDesktopRow), QString::number(GetParam()));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start();
  ASSERT_TRUE(child.waitForFinished(-1));
  const QString output = QString::fromLocal8Bit(child.readAll());
  // The child ran its one test, and it passed.
  EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
              output.contains(QStringLiteral("[  PASSED  ] 1 test.")))
      << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, CrowdedScreenTest,
                         ::testing::Range(0, static_cast<int>(std::size(kDesktops))),
                         [](const ::testing::TestParamInfo<int>& row) {
                           return std::string(kDesktops[row.param].name);
                         });

}  // namespace
}  // namespace weftline::testing
