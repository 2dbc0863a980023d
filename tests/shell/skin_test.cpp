/*
 * Tests how the main window, its dialogs and its colours are skinned from a style sheet file
 * placed beside the program at x/o.cjs, with an optional x/o-dark.cjs that adds dark colours. Each
 * GuiTest copies or writes skin files under program_, loads the form, then reads back style
 * sheets, background roles, palettes and fonts. The light or dark variant is picked from the
 * lightness of the palette's Window colour, and the dark sheet is the light one with the dark
 * colours appended. Helper checks measure text contrast against 4.5 and parse the sheets with
 * regular expressions. dialogs_.messages counts the message boxes shown, and most tests expect it
 * to stay empty.
 */
#include "shell/skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <map>
#include <set>

#include "common/failure.h"
#include "shell/failure_list_dialog.h"
#include "shell/join_options_dialog.h"
#include "shell/preview_dialog.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/window_probe.h"

namespace weftline {
namespace {

using testing::GuiTest;
using SkinTest = GuiTest;

// The thirteen controls whose background the skin decides: four frames, seven options and two
// checks.
QList<QWidget*> ColouredControls(Form1& form) {
  return {form.Frame1,  form.Frame2,  form.Frame3,  form.Frame4,  form.Option1,
          form.Option2, form.Option3, form.Option4, form.Option5, form.Option6,
          form.Option7, form.Check1,  form.Check2};
}

TEST_F(SkinTest, WithoutTheSkinFileFramesOptionsAndChecksAreWhite) {
  auto form = LoadForm();
  // White is the light palette's field colour, and the captions take the field's text colour.
  ASSERT_EQ(qApp->palette().color(QPalette::Base), QColor(Qt::white));
  // Without a skin, each control paints its own palette background, so autoFillBackground must be
  // on for the white to show.
  for (QWidget* w : ColouredControls(*form)) {
    EXPECT_EQ(w->palette().color(w->backgroundRole()), QColor(Qt::white))
        << w->objectName().toStdString();
    EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::WindowText),
              qApp->palette().color(QPalette::Active, QPalette::Text))
        << w->objectName().toStdString();
    EXPECT_TRUE(w->autoFillBackground());
  }
  // No sheet at any level, so the palette alone draws the window.
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_TRUE(form->styleSheet().isEmpty());
  EXPECT_TRUE(form->WindowBody()->styleSheet().isEmpty());
  EXPECT_EQ(dialogs_.messages.size(), 0u);
}

TEST_F(SkinTest, AFolderNamedLikeTheSkinFileIsNoSkin) {
  // A directory at the skin path must not be read as a sheet, and it raises no message either.
  QDir().mkpath(program_ + "/x/o.cjs");
  auto form = LoadForm();
  EXPECT_EQ(form->Option1->palette().color(form->Option1->backgroundRole()), QColor(Qt::white));
  EXPECT_TRUE(form->WindowBody()->styleSheet().isEmpty());
  EXPECT_EQ(dialogs_.messages.size(), 0u);
}

TEST_F(SkinTest, WithTheSkinFileControlsTakeTheButtonFaceAndTheSkinIsApplied) {
  // The skin file ends up at program_ + "/x/o.cjs", which is read back below.
  CopyBesideProgram("x/o.cjs");
  auto form = LoadForm();
  QWidget* body = form->WindowBody();
  EXPECT_EQ(body->backgroundRole(), QPalette::Button);
  for (QWidget* w : ColouredControls(*form)) {
    EXPECT_EQ(w->backgroundRole(), QPalette::Button) << w->objectName().toStdString();
  }
  QFile sheet(program_ + "/x/o.cjs");
  ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
  // The sheet is installed exactly as the file's UTF-8 text, with nothing added or changed.
  EXPECT_EQ(body->styleSheet(), QString::fromUtf8(sheet.readAll()));
  // Only the window's own controls wear it: dialogs and menus (children of the window, not of
  // its body) keep the desktop's look.
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_TRUE(form->styleSheet().isEmpty());
  // Only the skin-windows bit is checked, because other option bits may be set as well.
  EXPECT_EQ(form->skin().ApplyOptions() & SkinFramework::kSkinWindows, SkinFramework::kSkinWindows);
  EXPECT_EQ(dialogs_.messages.size(), 0u);
}

TEST_F(SkinTest, ApplyingKeepsOtherOptionBitsAndNeedsTheSwitches) {
  QWidget window;
  SkinFramework skin;
  // 6 sets the 2 and 4 bits and leaves the lowest bit clear.
  skin.SetApplyOptions(6);
  skin.ApplyWindow(window);  // nothing loaded, nothing switched on
  EXPECT_TRUE(window.styleSheet().isEmpty());
  QDir().mkpath(program_ + "/x");
  QFile file(program_ + "/x/o.cjs");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("QWidget { color: #102030; }");
  file.close();
  // ApplySkin reads the written file from program_ and sets the lowest bit without clearing the
  // others, so 6 becomes 7.
  ApplySkin(window, program_, skin);
  EXPECT_EQ(skin.ApplyOptions(), 7);
  EXPECT_EQ(window.styleSheet(), "QWidget { color: #102030; }");
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST(SkinFrameworkTest, ASkinThatCannotBeReadFails) {
  SkinFramework skin;
  // A missing file throws Failure from both loaders rather than leaving an empty skin.
  EXPECT_THROW(skin.LoadSkin("/nonexistent/x/o.cjs", QString()), Failure);
  EXPECT_THROW(skin.LoadDarkColors("/nonexistent/x/o-dark.cjs"), Failure);
}

// A failed open is recorded as a test failure naming the path, and the empty text is still
// returned, so the caller runs on.
QString FileText(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return QString::fromUtf8(file.readAll());
}

// Fusion's standard palette gives a fixed light reference that does not depend on the desktop's
// theme; the style object is deleted once its palette has been copied out.
QPalette LightPalette() {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  return fusion->standardPalette();
}

// The rows bracket the 0.5 lightness boundary: 0x80 is 128/255 = 0.502 and stays light, while 0x7f
// is 127/255 = 0.498 and turns dark.
TEST(SkinVariantTest, ADarkWindowColourAsksForTheDarkVariant) {
  const struct {
    QColor window;
    SkinVariant variant;
  } rows[] = {
      {Qt::white, SkinVariant::kLight},
      {QColor(0xef, 0xef, 0xef), SkinVariant::kLight},
      {QColor(0x80, 0x80, 0x80), SkinVariant::kLight},  // lightness 0.502
      {QColor(0x7f, 0x7f, 0x7f), SkinVariant::kDark},   // lightness 0.498
      {QColor(0x31, 0x36, 0x3b), SkinVariant::kDark},
      {Qt::black, SkinVariant::kDark},
  };
  for (const auto& row : rows) {
    QPalette palette;
    palette.setColor(QPalette::Window, row.window);
    EXPECT_EQ(VariantFor(palette), row.variant) << row.window.name().toStdString();
  }
}

TEST(SkinColoursTest, SecondaryAndWarningTextsReadOnAnyPalette) {
  // These placeholder colours barely differ from their window (0xbe on a light window, 0x40 on a
  // dark one), so SecondaryTextColor must not just hand them back.
  QPalette pale_hints = LightPalette();
  pale_hints.setColor(QPalette::PlaceholderText, QColor(0xbe, 0xbe, 0xbe));
  QPalette dark_hints = testing::DarkPalette();
  dark_hints.setColor(QPalette::PlaceholderText, QColor(0x40, 0x40, 0x40));
  const std::pair<const char*, QPalette> palettes[] = {
      {"light", LightPalette()},
      {"dark", testing::DarkPalette()},
      {"light, pale placeholder", pale_hints},
      {"dark, dark placeholder", dark_hints},
  };
  for (const auto& [name, palette] : palettes) {
    SCOPED_TRACE(name);
    const QColor window = palette.color(QPalette::Window);
    const QColor secondary = SecondaryTextColor(palette);
    // 4.5 is the least contrast accepted for readable text throughout these tests.
    EXPECT_GE(ContrastRatio(secondary, window), 4.5) << secondary.name().toStdString();
    // Secondary: it stands back from the main text.
    EXPECT_LT(ContrastRatio(secondary, window),
              ContrastRatio(palette.color(QPalette::WindowText), window));
    EXPECT_GE(ContrastRatio(WarningTextColor(palette), window), 4.5);
  }
  // The desktop's own placeholder colour is taken when it reads.
  QPalette readable = LightPalette();
  // A dark grey on Fusion's light window reads well enough, so it is returned unchanged.
  readable.setColor(QPalette::PlaceholderText, QColor(0x50, 0x50, 0x50));
  EXPECT_EQ(SecondaryTextColor(readable), QColor(0x50, 0x50, 0x50));
}

// The dark variant is colours only, each for a rule of the light skin: the layout lives in one
// file and cannot drift apart.
TEST(DarkSkinFileTest, HoldsOnlyColoursForTheLightSkinsRules) {
  // The skin files are taken from the test build directory, not from a copy under program_.
  const QString light = FileText(SkinFilePath(WEFTLINE_TEST_BIN_DIR));
  const QString dark = FileText(DarkSkinFilePath(WEFTLINE_TEST_BIN_DIR));
  // The lazy .*? removes each comment on its own instead of everything between the first and last
  // comment, and DotMatchesEverything also catches comments that span lines.
  const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                   QRegularExpression::DotMatchesEverythingOption);
  // A rule is a selector list free of braces followed by a body up to the first closing brace, so
  // nested braces are not handled.
  const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
  // Selectors are split at commas and whitespace-normalised, so "QLabel ,  QCheckBox" and
  // "QLabel,QCheckBox" give the same entries.
  const auto selectors = [&](const QString& sheet) {
    std::set<QString> found;
    QString text = sheet;
    text.remove(comment);
    for (const auto& m : rule.globalMatch(text)) {
      for (const QString& s : m.captured(1).split(QLatin1Char(','))) {
        found.insert(s.simplified());
      }
    }
    return found;
  };
  const std::set<QString> light_selectors = selectors(light);
  QString text = dark;
  text.remove(comment);
  int declarations = 0;
  // The pattern is anchored and lists only the colour properties, so shorthands such as border or
  // background, which also set widths, styles or images, fail the check.
  const QRegularExpression colour_property(QStringLiteral(
      "^(color|background-color|alternate-background-color|selection-color|"
      "selection-background-color|border-color|border-(top|right|bottom|left)-color)$"));
  for (const auto& m : rule.globalMatch(text)) {
    for (const QString& s : m.captured(1).split(QLatin1Char(','))) {
      // Each selector of the dark file must match one of the light file's selectors exactly after
      // normalising.
      EXPECT_EQ(light_selectors.count(s.simplified()), 1u)
          << s.simplified().toStdString() << " is no rule of the light skin";
    }
    for (const QString& declaration : m.captured(2).split(QLatin1Char(';'))) {
      if (declaration.trimmed().isEmpty()) continue;
      ++declarations;
      // The property is the text before the first colon of the declaration.
      const QString property = declaration.section(QLatin1Char(':'), 0, 0).trimmed();
      EXPECT_TRUE(colour_property.match(property).hasMatch())
          << property.toStdString() << " sets more than a colour";
    }
  }
  // More than 40 declarations proves the pattern really matched the dark file, so the loop cannot
  // pass with nothing checked.
  EXPECT_GT(declarations, 40);
}

// Dark() is the expected dark sheet: the whole light text, a newline, then the dark colours after
// the rules they restate.
class SkinVariantsTest : public GuiTest {
 protected:
  void CopySkin() {
    CopyBesideProgram("x/o.cjs");
    CopyBesideProgram("x/o-dark.cjs");
  }
  QString Light() { return FileText(program_ + "/x/o.cjs"); }
  QString Dark() { return Light() + "\n" + FileText(program_ + "/x/o-dark.cjs"); }
};

TEST_F(SkinVariantsTest, EachDesktopPaletteGetsItsVariant) {
  CopySkin();
  const std::tuple<const char*, QPalette, SkinVariant> rows[] = {
      {"light", LightPalette(), SkinVariant::kLight},
      {"dark", testing::DarkPalette(), SkinVariant::kDark},
  };
  for (const auto& [name, palette, variant] : rows) {
    SCOPED_TRACE(name);
    // The application palette is swapped for this scope only, before the form is loaded.
    const testing::ApplicationPalette desktop(palette);
    auto form = LoadForm();
    EXPECT_EQ(form->skin().Variant(), variant);
    EXPECT_EQ(form->WindowBody()->styleSheet(), variant == SkinVariant::kDark ? Dark() : Light());
    // The window's own palette is the variant's: what the sheet does not draw reads alike.
    EXPECT_EQ(VariantFor(form->Text2->palette()), variant);
    EXPECT_EQ(dialogs_.messages.size(), 0u);
  }
}

TEST_F(SkinVariantsTest, WithoutTheDarkColoursADarkDesktopGetsTheWholeLightSkin) {
  // Only the light file is copied, so a dark desktop falls back to the light sheet and the light
  // palette.
  CopyBesideProgram("x/o.cjs");
  const testing::ApplicationPalette desktop(testing::DarkPalette());
  auto form = LoadForm();
  EXPECT_EQ(form->WindowBody()->styleSheet(), Light());
  EXPECT_EQ(VariantFor(form->Text2->palette()), SkinVariant::kLight);
  EXPECT_EQ(dialogs_.messages.size(), 0u);
}

TEST_F(SkinVariantsTest, TheProgramsDialogsWearTheWindowsSkin) {
  CopySkin();
  const testing::ApplicationPalette desktop(testing::DarkPalette());
  auto form = LoadForm();
  // Each dialog is given the skinned form as parent when it is constructed and takes the form's
  // sheet and palette from it.
  JoinOptionsDialog options(JoinOptions{}, form.get());
  PreviewDialog preview(PreviewText{}, form.get());
  FailureListDialog failures("Weftline", "These could not be joined:", {"a: gone"}, form.get());
  for (QDialog* dialog : {static_cast<QDialog*>(&options), static_cast<QDialog*>(&preview),
                          static_cast<QDialog*>(&failures)}) {
    SCOPED_TRACE(dialog->objectName().toStdString());
    EXPECT_EQ(dialog->styleSheet(), Dark());
    EXPECT_EQ(VariantFor(dialog->palette()), SkinVariant::kDark);
  }
  // A dialog of no window, or of a window without the skin, keeps the desktop's look.
  JoinOptionsDialog alone(JoinOptions{});
  EXPECT_TRUE(alone.styleSheet().isEmpty());
  // With the skin folder removed, the next form loads no skin, and its dialogs get none either.
  QDir(program_ + "/x").removeRecursively();
  auto plain = LoadForm();
  JoinOptionsDialog of_plain(JoinOptions{}, plain.get());
  EXPECT_TRUE(of_plain.styleSheet().isEmpty());
}

// Every enabled text of `dialog` is in a colour that reads on what it stands on: a field's text
// on the field, any other on the dialog's background. Also the controls that no rule of the
// sheet names.
void ExpectTextsRead(const QDialog& dialog) {
  // Texts other than fields are measured against the dialog's Window colour, and fields against
  // their own Base colour.
  const QColor background = dialog.palette().color(QPalette::Window);
  int texts = 0;
  for (const QWidget* w : dialog.findChildren<QWidget*>()) {
    // Only enabled labels, buttons and line edits are checked.
    if (!w->isEnabled() ||
        !(qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
          qobject_cast<const QLineEdit*>(w))) {
      continue;
    }
    const bool field = qobject_cast<const QLineEdit*>(w) != nullptr;
    const QColor text = w->palette().color(w->foregroundRole());
    const QColor under = field ? w->palette().color(QPalette::Base) : background;
    EXPECT_GE(ContrastRatio(text, under), 4.5)
        << w->objectName().toStdString() << " " << text.name().toStdString() << " on "
        << under.name().toStdString();
    ++texts;
  }
  // More than ten checked texts shows that the search found the dialog's controls.
  EXPECT_GT(texts, 10);
}

TEST_F(SkinVariantsTest, APaletteChangeWhileRunningSwitchesTheWindowAndItsOpenDialogs) {
  CopySkin();
  auto form = LoadForm();
  ASSERT_EQ(form->skin().Variant(), SkinVariant::kLight);
  JoinOptionsDialog dialog(JoinOptions{}, form.get());
  dialog.show();
  const QLabel* hint = dialog.findChild<QLabel*>("skipLinesHint");
  ASSERT_NE(hint, nullptr);
  // The hint's own sheet is kept so the test can show that it changes in dark and returns to
  // exactly this text in light.
  const QString light_hint = hint->styleSheet();
  // The window keeps its own fonts through the switch.
  std::vector<std::pair<QWidget*, QFont>> fonts;
  // Fonts are recorded before the switch so that any font reset by re-skinning shows up at the
  // end.
  for (QWidget* w : testing::Controls(*form)) fonts.emplace_back(w, w->font());
  fonts.emplace_back(form->StatusLine1, form->StatusLine1->font());
  {
    const testing::ApplicationPalette desktop(testing::DarkPalette());
    // qWaitFor runs the event loop until the variant changes or the wait times out, since the
    // switch follows the palette change instead of coming straight from it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->skin().Variant() == SkinVariant::kDark; }));
    EXPECT_EQ(form->WindowBody()->styleSheet(), Dark());
    EXPECT_EQ(VariantFor(form->Text2->palette()), SkinVariant::kDark);
    EXPECT_EQ(dialog.styleSheet(), Dark());
    EXPECT_EQ(VariantFor(dialog.palette()), SkinVariant::kDark);
    ExpectTextsRead(dialog);
    // The hints take the dark palette's secondary colour.
    EXPECT_NE(hint->styleSheet(), light_hint);
  }
  // Leaving the block puts back the light palette, which must switch everything back.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->skin().Variant() == SkinVariant::kLight; }));
  EXPECT_EQ(form->WindowBody()->styleSheet(), Light());
  EXPECT_EQ(dialog.styleSheet(), Light());
  ExpectTextsRead(dialog);
  EXPECT_EQ(hint->styleSheet(), light_hint);
  for (const auto& [w, font] : fonts) {
    EXPECT_EQ(w->font(), font) << w->objectName().toStdString();
  }
}

// Under a style sheet a control takes the application's font when its font is worked out again;
// the skin hands the window's font down again after a new desktop font.
TEST_F(SkinVariantsTest, ANewDesktopFontLeavesTheWindowsOwnFontHandedDown) {
  CopySkin();
  auto form = LoadForm();
  // The form's family is taken before the desktop font changes, and the serif font is asserted to
  // differ so that a control falling back to the application font would be caught.
  const QString family = form->font().family();
  QFont serif(QStringLiteral("DejaVu Serif"));
  serif.setPointSize(9);
  const testing::ApplicationFont desktop(serif);
  ASSERT_NE(QApplication::font().family(), family);
  for (QWidget* w : {static_cast<QWidget*>(form->Option1), static_cast<QWidget*>(form->Check1),
                     static_cast<QWidget*>(form->Frame2), static_cast<QWidget*>(form->Text2)}) {
    // The hand-down may come later, so each control is polled until its family is the form's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->font().family() == form->font().family(); }))
        << w->objectName().toStdString() << " has " << w->font().family().toStdString();
  }
}

}  // namespace
}  // namespace weftline
