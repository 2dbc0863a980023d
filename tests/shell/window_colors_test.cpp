// The window's colours and its dialogs' under a light and a dark desktop palette, with and
// without the skin, the list's scroll bar and the skin's focus marks: read from pictures of the
// windows as they are drawn.
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTextCursor>
#include <QTimer>
#include <map>

#include "shell/failure_list_dialog.h"
#include "shell/join_options_dialog.h"
#include "shell/preview_dialog.h"
#include "shell/qt_dialogs.h"
#include "shell/skin.h"
#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/window_probe.h"

namespace weftline::testing {
namespace {

double Luminance(QRgb rgb) { return RelativeLuminance(QColor::fromRgb(rgb)); }

double Contrast(QRgb a, QRgb b) { return ContrastRatio(QColor::fromRgb(a), QColor::fromRgb(b)); }

// In `area` of `image`: the most common colour is the background, the pixel farthest from it
// is the text; gives their contrast.
double TextContrast(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
  }
  QRgb background = 0;
  int most = 0;
  for (const auto& [colour, n] : counts) {
    if (n > most) {
      most = n;
      background = colour;
    }
  }
  double farthest = 1.0;
  for (const auto& [colour, n] : counts)
    farthest = std::max(farthest, Contrast(colour, background));
  return farthest;
}

// The readable parts of the window: each enabled control's text, in the window's coordinates.
std::vector<std::pair<QString, QRect>> TextAreas(Form1& form) {
  std::vector<std::pair<QString, QRect>> areas;
  const auto add = [&](const QString& what, const QWidget* w, const QRect& local) {
    if (w->isEnabled() && w->isVisible()) {
      areas.emplace_back(what, local.translated(w->mapTo(&form, QPoint(0, 0))));
    }
  };
  for (QWidget* w : Controls(form)) {
    const QString name = w->objectName();
    if (auto* frame = qobject_cast<QGroupBox*>(w)) {
      QStyleOptionGroupBox option;
      option.initFrom(frame);
      option.text = frame->title();
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      option.lineWidth = 1;
      option.textAlignment = frame->alignment();
      add(name + " title", w,
          frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                         frame));
    } else if (w == form.ListView1) {
      const QWidget* rows = form.ListView1->viewport();
      for (int row = 1; row <= 2; ++row) {
        add(QStringLiteral("row %1").arg(row), rows,
            form.ListView1->visualRect(form.ListView1->rows().index(row - 1)));
      }
      const QHeaderView* header = form.ListView1->header();
      add("heading", header->viewport(),
          QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height()));
    } else if (qobject_cast<QAbstractButton*>(w) != nullptr &&
               qobject_cast<QPushButton*>(w) == nullptr) {
      add(name, w, w->rect());
    } else {
      // Inside the border of buttons, boxes and the progress bar.
      add(name, w, w->rect().adjusted(4, 4, -4, -4));
    }
  }
  add("status line", form.StatusLine1, form.StatusLine1->rect());
  return areas;
}

// Every enabled text of the window reads at a contrast of 4.5 : 1 or more, in both directions.
void ExpectReadable(Form1& form) {
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    (vertical ? form.Option1 : form.Option2)->click();
    const QImage picture = form.grab().toImage();
    for (const auto& [what, area] : TextAreas(form)) {
      EXPECT_GE(TextContrast(picture, area), 4.5) << what.toStdString();
    }
  }
}

// A desktop style that gives its dark palette as its standard one, as some desktops' styles do,
// set for the life of the object.
class DarkDesktopStyle {
 public:
  DarkDesktopStyle() : saved_(QApplication::style()->name()) {
    QApplication::setStyle(new DarkStandardStyle);
  }
  ~DarkDesktopStyle() { QApplication::setStyle(saved_); }
  DarkDesktopStyle(const DarkDesktopStyle&) = delete;
  DarkDesktopStyle& operator=(const DarkDesktopStyle&) = delete;

 private:
  class DarkStandardStyle : public QProxyStyle {
   public:
    DarkStandardStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    QPalette standardPalette() const override { return DarkPalette(); }
  };
  QString saved_;
};

class WindowColorsTest : public GuiTest {
 protected:
  std::unique_ptr<Form1> ShowFilledForm() {
    auto form = LoadForm();
    form->ListView1->rows().AppendRows({"/home/user/first.txt", "/home/user/second.txt"});
    form->ListView1->SelectRow(2);
    form->Text1->setText(QStringLiteral("; "));
    form->show();
    return form;
  }
};

TEST_F(WindowColorsTest, UnderADarkPaletteTheWindowWithoutSkinFollowsThePalette) {
  const ApplicationPalette dark(DarkPalette());
  auto form = ShowFilledForm();
  // The layout's white backgrounds are the palette's dark field colour now.
  EXPECT_EQ(form->Frame1->palette().color(form->Frame1->backgroundRole()),
            DarkPalette().color(QPalette::Base));
  ExpectReadable(*form);
}

// The desktop's two kinds of colour scheme: Fusion's light one and a dark one, each set as a
// desktop sets it, every colour given.
struct Look {
  const char* name;
  QPalette palette;
  bool dark;
};

QPalette Given(QPalette palette) {
  for (int group = 0; group < QPalette::NColorGroups; ++group) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto g = static_cast<QPalette::ColorGroup>(group);
      const auto r = static_cast<QPalette::ColorRole>(role);
      palette.setColor(g, r, palette.color(g, r));
    }
  }
  return palette;
}

std::vector<Look> Looks() {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  return {{"light", Given(fusion->standardPalette()), false}, {"dark", DarkPalette(), true}};
}

// Whether a background pixel has the look asked for: light or dark.
void ExpectLook(QRgb pixel, bool dark, const std::string& what) {
  if (dark) {
    EXPECT_LT(Luminance(pixel), 0.1) << what;
  } else {
    EXPECT_GT(Luminance(pixel), 0.7) << what;
  }
}

class SkinnedColorsTest : public WindowColorsTest {
 protected:
  void CopySkin() {
    CopyBesideProgram("x/o.cjs");
    CopyBesideProgram("x/o-dark.cjs");
  }
};

TEST_F(SkinnedColorsTest, TheSkinTakesTheDesktopsLightOrDarkAndEveryTextReads) {
  CopySkin();
  for (const Look& look : Looks()) {
    SCOPED_TRACE(look.name);
    const ApplicationPalette desktop(look.palette);
    // A desktop style whose own palette is dark changes nothing: the desktop's colours decide.
    const DarkDesktopStyle style;
    auto form = ShowFilledForm();
    ExpectReadable(*form);
    // Every text the skin covers is on the look's background, and so is the window between its
    // controls.
    const QImage picture = form->grab().toImage();
    for (QWidget* w : {static_cast<QWidget*>(form->Frame1), static_cast<QWidget*>(form->Text2),
                       static_cast<QWidget*>(form->ListView1->viewport()),
                       static_cast<QWidget*>(form->StatusLine1)}) {
      const QPoint corner = w->mapTo(form.get(), QPoint(w->width() - 3, w->height() - 3));
      ExpectLook(picture.pixel(corner), look.dark, w->objectName().toStdString());
    }
    const QRect frame1 = InWindow(*form, form->Frame1);
    const QRect frame4 = InWindow(*form, form->Frame4);
    const QRect header = InWindow(*form, form->ListView1->header());
    const std::pair<const char*, QPoint> free_area[] = {
        {"between the frames", QPoint(frame1.center().x(), (frame1.bottom() + frame4.top()) / 2)},
        {"beside Frame1's title", QPoint(frame1.right() - 10, frame1.top() + 2)},
        {"left of the list", QPoint(2, header.center().y())},
    };
    for (const auto& [what, point] : free_area) ExpectLook(picture.pixel(point), look.dark, what);
    // The heading stands apart from the rows but keeps the look.
    const QPoint heading_end(header.right() - 3, header.center().y());
    EXPECT_EQ(Luminance(picture.pixel(heading_end)) < 0.25, look.dark);
  }
}

// A list at its top shows its scroll bar's handle at the top: dark on a lighter track, so that
// it cannot be taken for the track.
TEST_F(SkinnedColorsTest, TheListsScrollBarHandleIsDarkerThanItsTrack) {
  CopySkin();
  for (const Look& look : Looks()) {
    SCOPED_TRACE(look.name);
    const ApplicationPalette desktop(look.palette);
    auto form = ShowFilledForm();
    std::vector<std::string> many(60, "/home/user/more.txt");
    form->ListView1->rows().AppendRows(many);
    QScrollBar* bar = form->ListView1->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }));
    bar->setValue(0);
    const QImage picture = bar->grab().toImage();
    const QRgb handle = picture.pixel(bar->width() / 2, 10);
    const QRgb track = picture.pixel(bar->width() / 2, bar->height() - 6);
    EXPECT_LT(Luminance(handle), Luminance(track));
    EXPECT_GE(Contrast(handle, track), 3.0);
  }
}

// The texts of `dialog` as it is drawn: the background has the look asked for, and every
// enabled text reads at 4.5 : 1 or more.
void ExpectDialogReadable(QWidget& dialog, bool dark) {
  SCOPED_TRACE(dialog.objectName().toStdString());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QImage picture = dialog.grab().toImage();
  ExpectLook(picture.pixel(2, 2), dark, "the background");
  int checked = 0;
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (!w->isEnabled() || !w->isVisible()) continue;
    QRect area(w->mapTo(&dialog, QPoint(0, 0)), w->size());
    if (const auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty()) continue;  // an icon
    } else if (qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w) ||
               qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
      area.adjust(4, 4, -4, -4);  // inside the border
    } else if (!qobject_cast<QAbstractButton*>(w)) {
      continue;
    }
    EXPECT_GE(TextContrast(picture, area), 4.5)
        << w->objectName().toStdString() << " " << w->metaObject()->className();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_F(SkinnedColorsTest, TheProgramsDialogsWearTheSameLookAndEveryTextReads) {
  CopySkin();
  PreviewText preview;
  preview.header = QStringLiteral("Encoding: the files' own bytes · line ends: CR LF · all 2 rows");
  preview.problems = {QStringLiteral("/home/user/gone.txt: No such file or directory")};
  preview.body = QStringLiteral("alpha,beta\ngamma,delta");
  preview.separators = {{5, 1}, {16, 1}};
  for (const Look& look : Looks()) {
    SCOPED_TRACE(look.name);
    const ApplicationPalette desktop(look.palette);
    auto form = ShowFilledForm();
    JoinOptionsDialog options(JoinOptions{}, form.get());
    ExpectDialogReadable(options, look.dark);
    // The reason a name is refused, in its warning colour.
    options.findChild<QLineEdit*>("outputName")->setText("a/b");
    options.accept();
    ExpectDialogReadable(options, look.dark);
    PreviewDialog shown(preview, form.get());
    ExpectDialogReadable(shown, look.dark);
    // A separator's mark reads on its highlight.
    auto* rows = shown.findChild<QPlainTextEdit*>("previewText");
    QTextCursor at(rows->document());
    at.setPosition(5);
    const QRect mark = rows->cursorRect(at).adjusted(1, 1, 4, -1);
    EXPECT_GE(TextContrast(rows->viewport()->grab().toImage(), mark), 4.5);
    FailureListDialog failures(QStringLiteral("Weftline"), QStringLiteral("Not joined:"),
                               {QStringLiteral("/home/user/a.txt: Permission denied")}, form.get());
    ExpectDialogReadable(failures, look.dark);
    // A message box, such as the "Done." after a join, as the window opens it.
    int boxes = 0;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      ExpectDialogReadable(*box, look.dark);
      ++boxes;
      box->close();
    });
    QtDialogs().Message(form.get(), QStringLiteral("Done."), QStringLiteral("Weftline"),
                        MessageIcon::kInformation, MessageButtons::kOk);
    EXPECT_EQ(boxes, 1);
  }
}

TEST_F(WindowColorsTest, UnderADarkPaletteWithoutSkinDialogsAndMenusFollowTheDesktop) {
  const ApplicationPalette dark(DarkPalette());
  auto form = ShowFilledForm();
  JoinOptionsDialog dialog(JoinOptions{}, form.get());
  ExpectDialogReadable(dialog, true);
  EXPECT_LT(Luminance(form->MenuBar->grab().toImage().pixel(1, 1)), 0.1);
}

TEST_F(SkinnedColorsTest, TheMenusFollowTheDesktopBesideTheSkin) {
  CopySkin();
  for (const Look& look : Looks()) {
    SCOPED_TRACE(look.name);
    const ApplicationPalette desktop(look.palette);
    auto form = ShowFilledForm();
    ExpectLook(form->MenuBar->grab().toImage().pixel(1, 1), look.dark, "the menu bar");
  }
}

// Focus shows as a mark all round a control, at a contrast of 3 : 1 or more against what was
// there before: at least as many such pixels as its outline has.
TEST_F(SkinnedColorsTest, TheSkinMarksTheFocusClearlyOnEveryControl) {
  CopySkin();
  for (const Look& look : Looks()) {
    SCOPED_TRACE(look.name);
    const ApplicationPalette desktop(look.palette);
    auto form = ShowFilledForm();
    ASSERT_TRUE(ShowActive(*form));
    form->Option2->click();
    const std::vector<QWidget*> focusable = {
        form->ListView1,   form->PushButton4, form->PushButton5, form->PushButton2,
        form->PushButton3, form->PushButton6, form->PushButton7, form->Option2,
        form->Check2,      form->Option3,     form->Text1,       form->Text2,
        form->PushButton1, form->PushButton8};
    for (QWidget* w : focusable) {
      SCOPED_TRACE(w->objectName().toStdString());
      form->setFocus();
      const QImage before = w->grab().toImage();
      w->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(w->hasFocus());
      const QImage after = w->grab().toImage();
      ASSERT_EQ(before.size(), after.size());
      int marked = 0;
      for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
          marked += Contrast(before.pixel(x, y), after.pixel(x, y)) >= 3.0;
        }
      }
      EXPECT_GE(marked, 2 * (w->width() + w->height()) - 4);
    }
  }
}

}  // namespace
}  // namespace weftline::testing
