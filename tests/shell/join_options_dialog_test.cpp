// The More Options dialog (its widgets, shown without a modal loop) and the command that opens
// it from the window (the dialog answered by the scripted dialogs).
#include "shell/join_options_dialog.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <set>
#include <vector>

#include "common/encodings.h"
#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/support/encoding_options.h"

namespace weftline::testing {
namespace {

// Options with many fields set away from their defaults, so a test can tell the values given from
// defaults; quote_fields is left off, so align_columns shows as set.
JoinOptions UnusualOptions() {
  JoinOptions o;
  o.skip_lines = 4;
  o.banner = true;
  o.banner_pattern = "--- {n}: {path}";
  o.line_end = LineEnd::kLf;
  o.align_columns = true;
  o.output_name = "all.csv";
  o.decompress = true;
  return o;
}

// Builds the dialog directly and shows it without a modal loop, then finds its widgets by object
// name.
class JoinOptionsDialogTest : public GuiTest {
 protected:
  void Open(const JoinOptions& options, bool horizontal = false) {
    // Assigning dialog_ destroys the previous dialog, so a test may call Open again in a loop;
    // with no parent the dialog is its own window.
    dialog_ = std::make_unique<JoinOptionsDialog>(options, nullptr, horizontal);
    dialog_->show();
  }
  template <class W>
  W* Field(const char* name) {
    // Finds a child by both object name and type; a wrong name or type gives null, which EXPECT_NE
    // records while the test goes on.
    auto* w = dialog_->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QPushButton* Button(QDialogButtonBox::StandardButton which) {
    // The standard buttons live in the QDialogButtonBox named "buttons".
    return Field<QDialogButtonBox>("buttons")->button(which);
  }
  // The label that states why an output name is refused.
  QLabel* Problem() { return Field<QLabel>("problem"); }

  std::unique_ptr<JoinOptionsDialog> dialog_;
};

TEST_F(JoinOptionsDialogTest, TheFieldsShowTheOptionsGiven) {
  Open(UnusualOptions());
  EXPECT_EQ(Field<QSpinBox>("skipLines")->value(), 4);
  EXPECT_TRUE(Field<QCheckBox>("banner")->isChecked());
  EXPECT_EQ(Field<QLineEdit>("bannerPattern")->text(), "--- {n}: {path}");
  EXPECT_TRUE(Field<QRadioButton>("lineEndLf")->isChecked());
  EXPECT_FALSE(Field<QRadioButton>("lineEndCrLf")->isChecked());
  EXPECT_TRUE(Field<QCheckBox>("alignColumns")->isChecked());
  EXPECT_EQ(Field<QLineEdit>("outputName")->text(), "all.csv");
  // Chosen reads the options back from the widgets, so equality shows that no field is lost
  // between showing and reading.
  EXPECT_EQ(dialog_->Chosen(), UnusualOptions());
  Open(JoinOptions{});
  EXPECT_EQ(dialog_->Chosen(), JoinOptions{});
  // Default options check the CR LF button, so CR LF is the default line end.
  EXPECT_TRUE(Field<QRadioButton>("lineEndCrLf")->isChecked());
}

TEST_F(JoinOptionsDialogTest, EachOptionSaysWhichDirectionItAppliesTo) {
  Open(JoinOptions{});
  const struct {
    const char* field;
    const char* group;
  } cases[] = {
      {"skipLines", "Vertical joins only"},     {"banner", "Vertical joins only"},
      {"bannerPattern", "Vertical joins only"}, {"alignColumns", "Horizontal joins only"},
      {"lineEndLf", "Both directions"},         {"outputName", "Both directions"},
      {"quoteFields", "Horizontal joins only"}, {"decompress", "Both directions"},
      {"lineEndCr", "Both directions"},         {"lineEndKeep", "Both directions"},
      {"readEncoding", "Both directions"},      {"fallbackEncoding", "Both directions"},
      {"writeEncoding", "Both directions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Each field must sit directly in its group box; any widget between them gives a null group
    // and stops this case.
    auto* group = qobject_cast<QGroupBox*>(Field<QWidget>(c.field)->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), c.group);
  }
}

TEST_F(JoinOptionsDialogTest, OkGivesWhatTheFieldsSay) {
  Open(JoinOptions{});
  Field<QSpinBox>("skipLines")->setValue(1);
  Field<QCheckBox>("banner")->setChecked(true);
  Field<QLineEdit>("bannerPattern")->setText("# {name}");
  Field<QRadioButton>("lineEndLf")->setChecked(true);
  Field<QLineEdit>("outputName")->setText("merged.txt");
  // click() toggles each box from its default state, so decompress and quote_fields end up on, as
  // the expected options below say.
  Field<QCheckBox>("decompress")->click();
  Field<QCheckBox>("quoteFields")->click();
  // Without a modal loop, clicking OK accepts and hides the dialog at once, so result() can be
  // read on the next line.
  Button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_->isVisible());
  JoinOptions expected;
  expected.skip_lines = 1;
  expected.banner = true;
  expected.banner_pattern = "# {name}";
  expected.line_end = LineEnd::kLf;
  expected.output_name = "merged.txt";
  expected.decompress = true;
  expected.quote_fields = true;
  EXPECT_EQ(dialog_->Chosen(), expected);
}

// The line ends, each with its button.
const struct {
  LineEnd end;
  const char* button;
} kLineEndButtons[] = {
    {LineEnd::kCrLf, "lineEndCrLf"},
    {LineEnd::kLf, "lineEndLf"},
    {LineEnd::kCr, "lineEndCr"},
    {LineEnd::kKeep, "lineEndKeep"},
};

TEST_F(JoinOptionsDialogTest, EachLineEndShowsAsItsButtonAndIsChosenByIt) {
  for (const auto& shown : kLineEndButtons) {
    SCOPED_TRACE(shown.button);
    JoinOptions options = UnusualOptions();
    options.line_end = shown.end;
    // Each pass opens a new dialog with one line end shown, checks that exactly its button is
    // checked, then clicks every button in turn.
    Open(options);
    for (const auto& other : kLineEndButtons)
      EXPECT_EQ(Field<QRadioButton>(other.button)->isChecked(), other.end == shown.end)
          << other.button;
    EXPECT_EQ(dialog_->Chosen(), options);
    for (const auto& chosen : kLineEndButtons) {
      // Each click, including one back to the end first shown, must move Chosen's line_end to that
      // button's end.
      QTest::mouseClick(Field<QRadioButton>(chosen.button), Qt::LeftButton);
      EXPECT_EQ(dialog_->Chosen().line_end, chosen.end) << chosen.button;
    }
  }
}

TEST_F(JoinOptionsDialogTest, KeepingEachLinesEndCannotBeChosenForAHorizontalJoin) {
  for (const bool horizontal : {false, true}) {
    SCOPED_TRACE(horizontal);
    Open(JoinOptions{}, horizontal);
    auto* keep = Field<QRadioButton>("lineEndKeep");
    // The keep button is disabled only for horizontal joins; CR stays enabled in both directions.
    EXPECT_EQ(keep->isEnabled(), !horizontal);
    EXPECT_TRUE(Field<QRadioButton>("lineEndCr")->isEnabled());
    QTest::mouseClick(keep, Qt::LeftButton);
    // A mouse click on the disabled keep button changes nothing, so a horizontal dialog keeps the
    // default CR LF.
    EXPECT_EQ(dialog_->Chosen().line_end, horizontal ? LineEnd::kCrLf : LineEnd::kKeep);
    // The hint says why, and is read out with the button.
    auto* hint = Field<QLabel>("lineEndKeepHint");
    EXPECT_TRUE(hint->text().contains("Vertical joins only")) << hint->text().toStdString();
    // The hint text is also the button's accessible description, so a screen reader gives the
    // reason with it.
    EXPECT_EQ(keep->accessibleDescription(), hint->text());
  }
  // Chosen for vertical joins, it still shows, and stays unless another end is chosen.
  JoinOptions kept;
  kept.line_end = LineEnd::kKeep;
  // Opened for a horizontal join with keep already chosen, the keep button shows checked although
  // it is disabled.
  Open(kept, true);
  EXPECT_TRUE(Field<QRadioButton>("lineEndKeep")->isChecked());
  EXPECT_EQ(dialog_->Chosen(), kept);
  QTest::mouseClick(Field<QRadioButton>("lineEndCr"), Qt::LeftButton);
  QTest::mouseClick(Field<QRadioButton>("lineEndKeep"), Qt::LeftButton);
  // After CR is chosen, clicking the disabled keep button cannot bring it back, so CR stays.
  EXPECT_EQ(dialog_->Chosen().line_end, LineEnd::kCr);
}

TEST_F(JoinOptionsDialogTest, QuotingShowsAlignedColumnsOnAndKeepsTheUsersOwnChoice) {
  for (const bool aligned : {false, true}) {
    SCOPED_TRACE(aligned);
    JoinOptions options;
    options.align_columns = aligned;
    Open(options);
    auto* align = Field<QCheckBox>("alignColumns");
    auto* quote = Field<QCheckBox>("quoteFields");
    EXPECT_TRUE(align->isEnabled());
    // Turning quoting on shows the align box checked and disabled, while Chosen still reports the
    // user's own align_columns; AlignsColumns() is true in both cases.
    quote->click();
    // Quoting implies aligned columns: shown on, not to be changed while it is on.
    EXPECT_TRUE(align->isChecked());
    EXPECT_FALSE(align->isEnabled());
    EXPECT_EQ(dialog_->Chosen().align_columns, aligned);
    EXPECT_TRUE(dialog_->Chosen().AlignsColumns());
    // Turning quoting off restores the box to the user's value, so Chosen equals the options
    // opened with.
    quote->click();
    EXPECT_TRUE(align->isEnabled());
    EXPECT_EQ(align->isChecked(), aligned);
    EXPECT_EQ(dialog_->Chosen(), options);
  }
  // Shown with quoting on, the box is disabled from the start.
  JoinOptions quoting;
  quoting.quote_fields = true;
  Open(quoting);
  EXPECT_FALSE(Field<QCheckBox>("alignColumns")->isEnabled());
  EXPECT_TRUE(Field<QCheckBox>("alignColumns")->isChecked());
  EXPECT_EQ(dialog_->Chosen(), quoting);
}

TEST_F(JoinOptionsDialogTest, EveryHintIsShownWholeAtALargeFont) {
  // Built without Open so the 13-point font is set before the first show and the first layout uses
  // it.
  dialog_ = std::make_unique<JoinOptionsDialog>(JoinOptions{});
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(13);
  dialog_->setFont(font);
  ASSERT_EQ(QFontInfo(dialog_->font()).family(), QStringLiteral("DejaVu Sans"));
  dialog_->show();
  // Waiting until the window is exposed and then processing events lets pending layout finish
  // before sizes are read.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  QCoreApplication::processEvents();
  int hints = 0;
  for (const QLabel* label : dialog_->findChildren<QLabel*>()) {
    // Only visible word-wrapping labels count as hints; heightForWidth gives the height their
    // whole text needs at their width, so a shorter label would cut off lines.
    if (!label->wordWrap() || !label->isVisible()) continue;
    ++hints;
    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
        << label->text().toStdString();
  }
  // Fails if no label was checked, so the loop cannot pass by finding nothing.
  EXPECT_GT(hints, 0);
}

TEST_F(JoinOptionsDialogTest, AnOutputNameThatCannotBeUsedKeepsTheDialogOpenAndSaysWhy) {
  // The empty name, the two dot names, a name with a folder part and an absolute path.
  for (const char* name : {"", ".", "..", "sub/out.txt", "/abs"}) {
    SCOPED_TRACE(name);
    Open(JoinOptions{});
    Field<QLineEdit>("outputName")->setText(QString::fromUtf8(name));
    Button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_NE(dialog_->result(), QDialog::Accepted);
    EXPECT_TRUE(Problem()->isVisible());
    // OutputNameProblem gives an optional message; each name here must have one, and the label
    // must show exactly it.
    EXPECT_EQ(Problem()->text().toStdString(), *OutputNameProblem(name));
    // The empty name cannot be looked for in the message, so only the others are.
    if (*name != '\0') {
      EXPECT_TRUE(Problem()->text().contains(QString::fromUtf8(name)));
    }
  }
  // The corrected name is taken.
  QTest::keyClicks(Field<QLineEdit>("outputName"), "ok.txt");
  EXPECT_FALSE(Problem()->isVisible());
  Button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(dialog_->Chosen().output_name, "ok.txt");
}

TEST_F(JoinOptionsDialogTest, TheBannerLineCanBeTypedOnlyWhileBannersAreOn) {
  Open(JoinOptions{});
  auto* banner = Field<QCheckBox>("banner");
  auto* pattern = Field<QLineEdit>("bannerPattern");
  EXPECT_FALSE(pattern->isEnabled());
  // The field holds the default pattern even while disabled, so turning banners on offers it at
  // once.
  EXPECT_EQ(pattern->text(), "==> {name} <==");
  banner->click();
  EXPECT_TRUE(pattern->isEnabled());
  banner->click();
  EXPECT_FALSE(pattern->isEnabled());
  // UnusualOptions has banners on, so the pattern field starts enabled.
  Open(UnusualOptions());
  EXPECT_TRUE(Field<QLineEdit>("bannerPattern")->isEnabled());
}

TEST_F(JoinOptionsDialogTest, TheEncodingChoicesShowTheOptionsGivenAndGiveThemBack) {
  const struct {
    JoinOptions options;
    const char* read;  // what the three lists show
    const char* fallback;
    const char* write;
    // Whether the fallback list can be used; only the Detect case expects it enabled.
    bool fallback_enabled;
  } cases[] = {
      {JoinOptions{}, "As they are", "Western European (Windows-1252)", "Automatic", false},
      {EncodingOptions(ReadEncoding::kDetect, "", "WINDOWS-1251", ""), "Detect",
       "Cyrillic (Windows-1251)", "Automatic", true},
      {EncodingOptions(ReadEncoding::kNamed, "SHIFT_JIS", "WINDOWS-1252", "UTF-8"),
       "Japanese (Shift_JIS)", "Western European (Windows-1252)", "Unicode (UTF-8)", false},
      {EncodingOptions(ReadEncoding::kNamed, "UTF-32BE", "GB18030", "UTF-16LE"),
       "Unicode (UTF-32 BE)", "Chinese Simplified (GB18030)", "Unicode (UTF-16 LE)", false},
      {EncodingOptions(ReadEncoding::kAsTheyAre, "", "WINDOWS-1252", "UTF-8-BOM"), "As they are",
       "Western European (Windows-1252)", "Unicode (UTF-8 with mark)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    Open(c.options);
    EXPECT_EQ(Field<QComboBox>("readEncoding")->currentText(), c.read);
    EXPECT_EQ(Field<QComboBox>("fallbackEncoding")->currentText(), c.fallback);
    EXPECT_EQ(Field<QComboBox>("writeEncoding")->currentText(), c.write);
    EXPECT_EQ(Field<QComboBox>("fallbackEncoding")->isEnabled(), c.fallback_enabled);
    EXPECT_EQ(dialog_->Chosen(), c.options);
  }
  // A file read as UTF-8 with a mark is read as UTF-8, which the list offers once.
  Open(EncodingOptions(ReadEncoding::kNamed, "UTF-8-BOM", "WINDOWS-1252", ""));
  EXPECT_EQ(Field<QComboBox>("readEncoding")->currentText(), "Unicode (UTF-8)");
  EXPECT_EQ(dialog_->Chosen().read_encoding, "UTF-8");
}

TEST_F(JoinOptionsDialogTest, TheListsOfferEveryEncodingToReadAndOnlyTheWritableToWrite) {
  Open(JoinOptions{});
  const auto items = [](const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  };
  const QStringList read = items(Field<QComboBox>("readEncoding"));
  const QStringList fallback = items(Field<QComboBox>("fallbackEncoding"));
  const QStringList write = items(Field<QComboBox>("writeEncoding"));
  // The read list opens with its two modes, and after them holds exactly the fallback list.
  EXPECT_EQ(read.mid(0, 2), (QStringList{"As they are", "Detect"}));
  EXPECT_EQ(read.mid(2), fallback);
  EXPECT_EQ(write.front(), "Automatic");
  for (const Encoding& encoding : KnownEncodings()) {
    const QString label = QString::fromStdString(encoding.label());
    SCOPED_TRACE(label.toStdString());
    // Each writable encoding appears once in the write list and the others not at all; the read
    // list holds every encoding once except UTF-8-BOM.
    EXPECT_EQ(write.count(label), encoding.writable() ? 1 : 0);
    EXPECT_EQ(read.count(label), encoding.name == "UTF-8-BOM" ? 0 : 1);
  }
}

TEST_F(JoinOptionsDialogTest, TheFallbackCanBeChosenOnlyWhileDetectIsAndOkGivesTheChoices) {
  Open(JoinOptions{});
  auto* read = Field<QComboBox>("readEncoding");
  auto* fallback = Field<QComboBox>("fallbackEncoding");
  auto* write = Field<QComboBox>("writeEncoding");
  EXPECT_FALSE(fallback->isEnabled());
  // Chosen with the keyboard, as a user picks from a list.
  read->setFocus();
  // Focus first so the key reaches the list; Down moves from the first item, "As they are", to the
  // second, "Detect".
  QTest::keyClick(read, Qt::Key_Down);
  EXPECT_EQ(read->currentText(), "Detect");
  EXPECT_TRUE(fallback->isEnabled());
  fallback->setCurrentIndex(fallback->findText("Central European (Windows-1250)"));
  write->setCurrentIndex(write->findText("Unicode (UTF-16 BE)"));
  Button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(dialog_->Chosen(),
            EncodingOptions(ReadEncoding::kDetect, "", "WINDOWS-1250", "UTF-16BE"));
  // Another encoding to read leaves the fallback kept but not to be changed.
  read->setCurrentIndex(read->findText("Cyrillic (KOI8-R)"));
  EXPECT_FALSE(fallback->isEnabled());
  EXPECT_EQ(dialog_->Chosen(),
            EncodingOptions(ReadEncoding::kNamed, "KOI8-R", "WINDOWS-1250", "UTF-16BE"));
  // Restore Defaults resets the encoding lists too, and the fallback list is disabled again.
  Button(QDialogButtonBox::RestoreDefaults)->click();
  EXPECT_EQ(dialog_->Chosen(), JoinOptions{});
  EXPECT_FALSE(fallback->isEnabled());
}

TEST_F(JoinOptionsDialogTest, RestoreDefaultsFillsInTheDefaultsAndLeavesTheDialogOpen) {
  Open(UnusualOptions());
  // "a/b" has a folder part, so OK is refused and the problem label shows.
  Field<QLineEdit>("outputName")->setText("a/b");
  Button(QDialogButtonBox::Ok)->click();
  ASSERT_TRUE(Problem()->isVisible());
  // Restore Defaults hides the problem and leaves the dialog shown, unlike OK or Cancel.
  Button(QDialogButtonBox::RestoreDefaults)->click();
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(dialog_->Chosen(), JoinOptions{});
  EXPECT_FALSE(Field<QLineEdit>("bannerPattern")->isEnabled());
  EXPECT_FALSE(Problem()->isVisible());
  Button(QDialogButtonBox::Cancel)->click();
  // Cancel closes the dialog as rejected.
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

// What each hint explains: the field it stands under.
TEST_F(JoinOptionsDialogTest, EachHintIsReadableAndTheDescriptionOfItsField) {
  Open(JoinOptions{});
  const std::pair<const char*, const char*> hints[] = {
      {"skipLinesHint", "skipLines"},         {"bannerPatternHint", "bannerPattern"},
      {"quoteFieldsHint", "quoteFields"},     {"decompressHint", "decompress"},
      {"readEncodingHint", "readEncoding"},   {"fallbackEncodingHint", "fallbackEncoding"},
      {"writeEncodingHint", "writeEncoding"},
  };
  for (const auto& [hint_name, field_name] : hints) {
    SCOPED_TRACE(hint_name);
    const QLabel* hint = Field<QLabel>(hint_name);
    QWidget* field = Field<QWidget>(field_name);
    // Field returns null on a miss, and the lines below use both widgets, so this case stops on
    // that.
    ASSERT_TRUE(hint && field);
    // A hint is text to read, not a control that cannot be used.
    EXPECT_TRUE(hint->isEnabled());
    EXPECT_FALSE(hint->text().isEmpty());
    // A screen reader gives it with the field.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->text(QAccessible::Description), hint->text());
  }
}

// The caption that names `control`: its own text, or the text of the label it is the buddy of.
QString CaptionOf(const QDialog& dialog, const QWidget* control) {
  // Buttons carry their own caption; any other control is named by the label that has it as buddy,
  // and with neither the empty caption has no Alt letter.
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->buddy() == control) return label->text();
  }
  return QString();
}

TEST_F(JoinOptionsDialogTest, EveryControlHasAnAltLetter) {
  Open(JoinOptions{});
  int controls = 0;
  for (QWidget* w : dialog_->findChildren<QWidget*>()) {
    // The controls are what Tab reaches, the spin box's own field aside.
    if (!(w->focusPolicy() & Qt::TabFocus) || qobject_cast<QSpinBox*>(w->parentWidget())) continue;
    ++controls;
    const QString caption = CaptionOf(*dialog_, w);
    // mnemonic() gives the Alt+letter marked by an ampersand in the caption, and an empty sequence
    // when there is none.
    EXPECT_FALSE(QKeySequence::mnemonic(caption).isEmpty())
        << w->objectName().toStdString() << " \"" << caption.toStdString() << '"';
  }
  // Fourteen fields (four of them the line ends) and three buttons.
  EXPECT_EQ(controls, 17);
  // Alt+letter works the control it marks.
  QApplication::setActiveWindow(dialog_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  QTest::keyClick(dialog_.get(), Qt::Key_M, Qt::AltModifier);
  // The key clicks the box as a press and a release a moment later.
  auto* decompress = Field<QCheckBox>("decompress");
  // qWaitFor processes events until the box is checked or its time runs out.
  EXPECT_TRUE(QTest::qWaitFor([&] { return decompress->isChecked(); }));
  // Alt+N belongs to the output name's label, so it moves focus to that label's buddy.
  QTest::keyClick(dialog_.get(), Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(Field<QLineEdit>("outputName")->hasFocus());
  QTest::keyClick(dialog_.get(), Qt::Key_W, Qt::AltModifier);
  EXPECT_TRUE(Field<QComboBox>("writeEncoding")->hasFocus());
}

TEST_F(JoinOptionsDialogTest, RestoreDefaultsComesBeforeOkAndCancelToTabAndToARead) {
  Open(JoinOptions{});
  QPushButton* const order[] = {Button(QDialogButtonBox::RestoreDefaults),
                                Button(QDialogButtonBox::Ok), Button(QDialogButtonBox::Cancel)};
  // Tab: from the last field on, Restore Defaults, then OK and Cancel (in the order the
  // desktop places them).
  std::vector<QWidget*> chain;
  QWidget* w = Field<QLineEdit>("outputName");
  // Follows the focus chain from the output name field, collecting the first three push buttons
  // Tab can reach; the 40-step cap ends the walk if fewer exist.
  for (int i = 0; i < 40 && chain.size() < 3; ++i) {
    w = w->nextInFocusChain();
    if ((w->focusPolicy() & Qt::TabFocus) && qobject_cast<QPushButton*>(w)) chain.push_back(w);
  }
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0], order[0]);
  // OK and Cancel are compared as a set, since their order follows the desktop.
  EXPECT_EQ(std::set<QWidget*>(chain.begin() + 1, chain.end()),
            (std::set<QWidget*>{order[1], order[2]}));
  // A screen reader reads the buttons in the same order, and they stand so from left to right.
  QAccessibleInterface* box =
      QAccessible::queryAccessibleInterface(Field<QDialogButtonBox>("buttons"));
  ASSERT_NE(box, nullptr);
  std::vector<QObject*> read;
  // The button box's accessible children in the order a screen reader reads them.
  for (int i = 0; i < box->childCount(); ++i) read.push_back(box->child(i)->object());
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], order[0]);
  EXPECT_EQ(std::set<QObject*>(read.begin() + 1, read.end()),
            (std::set<QObject*>{order[1], order[2]}));
  // Restore Defaults must stand to the left of both other buttons.
  EXPECT_LT(order[0]->x(), order[1]->x());
  EXPECT_LT(order[0]->x(), order[2]->x());
}

class MoreOptionsCommandTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Each test starts from a loaded window over the fixture's folders.
    form_ = LoadForm();
  }
  void Choose(std::optional<JoinOptions> answer) {
    // Queues the answer the scripted dialog will give, then runs the command; nullopt answers as a
    // cancelled dialog.
    dialogs_.more_options_answers.push_back(std::move(answer));
    form_->findChild<QAction*>("actionMoreOptions")->trigger();
  }

  std::unique_ptr<Form1> form_;
};

TEST_F(MoreOptionsCommandTest, AcceptedOptionsAreStoredUsedAndNoticed) {
  Choose(UnusualOptions());
  ASSERT_EQ(dialogs_.more_options_shown.size(), 1u);
  // The dialog is shown the options in use, the defaults at first.
  EXPECT_EQ(dialogs_.more_options_shown[0], JoinOptions{});
  EXPECT_EQ(form_->join_options(), UnusualOptions());
  // A separate SettingsStore reads the options back from the settings file.
  EXPECT_EQ(SettingsStore().ReadJoinOptions(), UnusualOptions());
  EXPECT_EQ(form_->StatusLine1->OptionsNotice(), OptionsNoticeText(UnusualOptions()));
  EXPECT_TRUE(form_->StatusLine1->text().contains("More options in use: skip 4 lines"));
  // A successful save shows no message.
  EXPECT_TRUE(dialogs_.messages.empty());

  // The next time the dialog shows them; back to the defaults the notice goes.
  Choose(JoinOptions{});
  EXPECT_EQ(dialogs_.more_options_shown[1], UnusualOptions());
  EXPECT_EQ(form_->join_options(), JoinOptions{});
  EXPECT_EQ(SettingsStore().ReadJoinOptions(), JoinOptions{});
  EXPECT_EQ(form_->StatusLine1->OptionsNotice(), "");

  // A later start restores them.
  Choose(UnusualOptions());
  // A new window loaded over the same configuration folder reads the stored options.
  EXPECT_EQ(LoadForm()->join_options(), UnusualOptions());
}

TEST_F(MoreOptionsCommandTest, TheDialogKnowsTheDirectionSelected) {
  Choose(std::nullopt);
  form_->Option2->click();
  ASSERT_TRUE(form_->Option2->isChecked());
  Choose(std::nullopt);
  form_->Option1->click();
  Choose(std::nullopt);
  // Records the direction each dialog was opened with: Option2 gives horizontal, Option1 vertical
  // again.
  EXPECT_EQ(dialogs_.more_options_horizontal, (std::vector<bool>{false, true, false}));
}

TEST_F(MoreOptionsCommandTest, EncodingChoicesAreStoredRestoredAndNoticed) {
  JoinOptions detect;
  detect.read_mode = ReadEncoding::kDetect;
  detect.write_encoding = "UTF-8";
  Choose(detect);
  // Stored as text under their own keys, read back by a separate reader.
  EXPECT_EQ(Stored("ReadEncoding").toString(), "Detect");
  EXPECT_EQ(Stored("WriteEncoding").toString(), "UTF-8");
  EXPECT_EQ(form_->StatusLine1->OptionsNotice(),
            "More options in use: files read as detected, written as UTF-8");
  EXPECT_EQ(LoadForm()->join_options(), detect);
}

TEST_F(MoreOptionsCommandTest, CancelOrNoChangeWritesNothing) {
  Choose(std::nullopt);
  EXPECT_EQ(form_->join_options(), JoinOptions{});
  Choose(JoinOptions{});
  // Neither cancelling nor choosing unchanged defaults writes any key, though the dialog opened
  // both times.
  EXPECT_FALSE(Stored("SkipLines").isValid());
  EXPECT_FALSE(Stored("OutputName").isValid());
  EXPECT_EQ(dialogs_.more_options_shown.size(), 2u);
}

TEST_F(MoreOptionsCommandTest, OptionsThatCannotBeSavedAreUsedAfterOneWarning) {
  const QString file = config_ + "/Tarnwick.ini";
  QFile::remove(file);
  // A folder in place of the settings file makes every save fail.
  ASSERT_TRUE(QDir().mkpath(file));
  Choose(UnusualOptions());
  EXPECT_EQ(dialogs_.MessageTexts(),
            QStringList{"Settings could not be saved: " + file + ": Is a directory"});
  EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::kWarning);
  // The options are used even though they could not be saved.
  EXPECT_EQ(form_->join_options(), UnusualOptions());
  JoinOptions other = UnusualOptions();
  other.skip_lines = 9;
  Choose(other);
  // A second failing save adds no message, but the new options are still used.
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(form_->join_options(), other);
}

TEST_F(MoreOptionsCommandTest, OpenJoinedFileOpensTheFileOfTheChosenName) {
  const std::string out = root_.Dir("out");
  // The output folder is given with a trailing slash.
  form_->Text2->setText(QString::fromStdString(out) + "/");
  // A file of another name in the folder does not count as the joined file once report.csv is
  // chosen.
  root_.File("out/joined.txt", "old");
  JoinOptions named;
  named.output_name = "report.csv";
  Choose(named);
  form_->OpenJoinedFile();
  EXPECT_EQ(dialogs_.MessageTexts(), QStringList{"There is no joined file yet:\n" +
                                                 QString::fromStdString(out) + "/report.csv"});
  // Once a file of the chosen name exists, the command opens it, which the scripted dialogs
  // record.
  root_.File("out/report.csv", "new");
  form_->OpenJoinedFile();
  EXPECT_EQ(dialogs_.opened_paths,
            std::vector<QString>{QString::fromStdString(out) + "/report.csv"});
}

}  // namespace
}  // namespace weftline::testing
