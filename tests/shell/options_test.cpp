/*
 * Tests of the options controls, driven through the window loaded by GuiTest: `Store` writes a
 * setting before `LoadForm` builds the form from the settings, mouse and key events then change
 * the controls, and `Stored` reads back what each change wrote, giving an invalid value when
 * nothing was written. The direction options switch the separator options, Text1, Check1, Check2
 * and Frame3 on and off, and the separator choice must survive either direction. The last tests
 * turn the settings file into a folder so that writes fail, and check the one warning recorded in
 * `dialogs_` and that `ErrorReports` stays at zero.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/shell/gui_fixture.h"

namespace weftline {
namespace {

using testing::GuiTest;
using OptionsTest = GuiTest;

TEST_F(OptionsTest, TypingInText1WritesTheWholeTextAtEveryChange) {
  Store("Option", "2");  // Text1 takes input in the horizontal direction only
  auto form = LoadForm();
  form->Text1->setFocus();
  QString typed;
  for (char c : std::string("a; b")) {
    QTest::keyClick(form->Text1, c);
    typed += QLatin1Char(c);
    // Each keystroke stores the full text so far ("a", "a;", "a; ", "a; b"), not just the added
    // character.
    EXPECT_EQ(Stored("Text1").toString(), typed);
  }
  form->Text1->clear();
  // Clearing stores an empty string, a valid value, rather than leaving the key unwritten.
  EXPECT_EQ(Stored("Text1"), QVariant(QString("")));
}

TEST_F(OptionsTest, TypingInText2WritesIt) {
  auto form = LoadForm();
  form->Text2->clear();
  QTest::keyClicks(form->Text2, "/data");
  EXPECT_EQ(Stored("Text2").toString(), "/data");
}

TEST_F(OptionsTest, DirectionClicksEnableTheirControlsAndWriteOption) {
  auto form = LoadForm();
  // Set in code rather than clicked; the checks after the return to Option1 expect both the check
  // mark and the stored "4" to still be there.
  form->Option4->setChecked(true);
  QList<QWidget*> separator{form->Option3, form->Option4, form->Option5,
                            form->Option6, form->Option7, form->Text1};
  // Vertical at start: separators off, enter options on.
  for (QWidget* w : separator) EXPECT_FALSE(w->isEnabled());
  EXPECT_TRUE(form->Check1->isEnabled());
  EXPECT_FALSE(form->Frame3->InputBlocked());

  QTest::mouseClick(form->Option2, Qt::LeftButton);
  ASSERT_TRUE(form->Option2->isChecked());
  EXPECT_EQ(Stored("Option").toString(), "2");
  for (QWidget* w : separator) EXPECT_TRUE(w->isEnabled());
  EXPECT_FALSE(form->Check1->isEnabled());
  EXPECT_TRUE(form->Frame3->InputBlocked());
  // Check2 looks as before but cannot be changed, neither by mouse nor by key.
  EXPECT_TRUE(form->Check2->isEnabled());
  QTest::mouseClick(form->Check2, Qt::LeftButton);
  QTest::keyClick(form->Check2, Qt::Key_Space);
  EXPECT_EQ(form->Check2->checkState(), Qt::Unchecked);
  // An invalid value means no write at all, so neither the click nor Space reached the box's
  // handler.
  EXPECT_FALSE(Stored("Check2").isValid());

  QTest::mouseClick(form->Option1, Qt::LeftButton);
  EXPECT_EQ(Stored("Option").toString(), "1");
  for (QWidget* w : separator) EXPECT_FALSE(w->isEnabled());
  EXPECT_TRUE(form->Check1->isEnabled());
  EXPECT_FALSE(form->Frame3->InputBlocked());
  EXPECT_TRUE(form->Option4->isChecked());  // the separator choice stays
  EXPECT_EQ(Stored("Option2").toString(), "4");
  // Back in the first direction, Check2 takes clicks again and changes state.
  QTest::mouseClick(form->Check2, Qt::LeftButton);
  EXPECT_EQ(form->Check2->checkState(), Qt::Checked);
}

TEST_F(OptionsTest, EachSeparatorOptionWritesItsNumber) {
  Store("Option", "2");
  auto form = LoadForm();
  const std::pair<QRadioButton*, const char*> cases[] = {
      {form->Option4, "4"}, {form->Option5, "5"}, {form->Option6, "6"},
      {form->Option7, "7"}, {form->Option3, "3"},
  };
  for (const auto& [option, number] : cases) {
    QTest::mouseClick(option, Qt::LeftButton);
    EXPECT_EQ(Stored("Option2").toString(), number) << option->objectName().toStdString();
  }
}

// The separators lie inside the direction's frame; neither set may clear the other's choice,
// nor may a second click or Space on a checked option clear it.
TEST_F(OptionsTest, AClickOrSpaceOnTheCheckedOptionKeepsItChecked) {
  Store("Option", "2");
  Store("Option2", "5");
  auto form = LoadForm();
  const QList<QRadioButton*> directions{form->Option1, form->Option2};
  const QList<QRadioButton*> separators{form->Option3, form->Option4, form->Option5, form->Option6,
                                        form->Option7};
  // Joins the names of the checked buttons in a set: "" when none is checked and "Option1,Option2"
  // when two are, so a cleared or doubled choice shows up in the comparison.
  const auto checked = [](const QList<QRadioButton*>& set) {
    QStringList names;
    for (QRadioButton* b : set) {
      if (b->isChecked()) names << b->objectName();
    }
    return names.join(',');
  };
  struct Case {
    const char* what;
    QRadioButton* option;
    bool by_key;
    const char* direction;
    const char* separator;
    const char* stored_option;
    const char* stored_option2;
  };
  // The rows run in order, each starting from the state the row before left, so reordering them
  // changes what is expected.
  const Case cases[] = {
      {"click on the checked direction", form->Option2, false, "Option2", "Option5", "2", "5"},
      {"Space on the checked direction", form->Option2, true, "Option2", "Option5", "2", "5"},
      {"click on the checked separator", form->Option5, false, "Option2", "Option5", "2", "5"},
      {"Space on the checked separator", form->Option5, true, "Option2", "Option5", "2", "5"},
      {"click on another separator", form->Option7, false, "Option2", "Option7", "2", "7"},
      {"and again on it", form->Option7, false, "Option2", "Option7", "2", "7"},
      {"click on the other direction", form->Option1, false, "Option1", "Option7", "1", "7"},
      {"and again on it", form->Option1, false, "Option1", "Option7", "1", "7"},
      {"Space on it", form->Option1, true, "Option1", "Option7", "1", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.by_key) {
      c.option->setFocus();
      QTest::keyClick(c.option, Qt::Key_Space);
    } else {
      QTest::mouseClick(c.option, Qt::LeftButton);
    }
    EXPECT_EQ(checked(directions), c.direction);
    EXPECT_EQ(checked(separators), c.separator);
    EXPECT_EQ(Stored("Option").toString(), c.stored_option);
    EXPECT_EQ(Stored("Option2").toString(), c.stored_option2);
  }
  // The controls still follow the direction that stayed checked.
  EXPECT_TRUE(form->Check1->isEnabled());
  // With Option1 left checked, the separator options and Text1 are off again.
  EXPECT_FALSE(form->Option5->isEnabled());
  EXPECT_FALSE(form->Text1->isEnabled());
}

TEST_F(OptionsTest, ASeparatorOfAnyLengthIsShownAndStoredWhole) {
  // Past the 32,767 characters a line edit keeps by default.
  QString separator;
  // Cycles through a to z: i = 0 gives 'a', i = 25 gives 'z', i = 26 gives 'a' again, so the
  // 40,000 characters are not all alike.
  for (int i = 0; i < 40000; ++i) separator += QChar(u'a' + i % 26);
  Store("Option", "2");
  Store("Text1", separator);
  auto form = LoadForm();
  // Equal lengths show that loading did not cut the stored text short.
  EXPECT_EQ(form->Text1->text().size(), separator.size());
  EXPECT_EQ(Stored("Text1").toString(), separator);

  // Typing at its end stores the whole text too.
  form->Text1->setFocus();
  form->Text1->end(false);
  QTest::keyClick(form->Text1, Qt::Key_Semicolon);
  EXPECT_EQ(Stored("Text1").toString(), separator + ";");
  // Inserting at the cursor, which sits at the end, gives 40,000 + 1 + 40,000 = 80,001 characters.
  form->Text1->insert(separator);
  EXPECT_EQ(Stored("Text1").toString().size(), 2 * separator.size() + 1);
  EXPECT_EQ(ErrorReports(), 0);
}

TEST_F(OptionsTest, CheckBoxClicksWriteTheirState) {
  auto form = LoadForm();
  QTest::mouseClick(form->Check1, Qt::LeftButton);
  EXPECT_EQ(Stored("Check1").toString(), "1");
  QTest::mouseClick(form->Check1, Qt::LeftButton);
  EXPECT_EQ(Stored("Check1").toString(), "0");
  QTest::mouseClick(form->Check2, Qt::LeftButton);
  EXPECT_EQ(Stored("Check2").toString(), "1");
}

TEST_F(OptionsTest, ADimmedBoxIsTickedByAClickAndThenOnlyTicksAndClears) {
  Store("Check1", "2");
  auto form = LoadForm();
  // A stored "2" loads as the partial state.
  ASSERT_EQ(form->Check1->checkState(), Qt::PartiallyChecked);
  QTest::mouseClick(form->Check1, Qt::LeftButton);
  EXPECT_EQ(Stored("Check1").toString(), "1");
  QTest::mouseClick(form->Check1, Qt::LeftButton);
  QTest::mouseClick(form->Check1, Qt::LeftButton);
  // The two further clicks go to cleared ("0") and back to ticked ("1"), never to the partial
  // state.
  EXPECT_EQ(Stored("Check1").toString(), "1");
}

TEST_F(OptionsTest, AFailedWriteFromAUserChangeKeepsTheControlsState) {
  auto form = LoadForm();
  // A folder in place of the settings file makes every write fail.
  QFile::remove(config_ + "/Tarnwick.ini");
  ASSERT_TRUE(QDir().mkpath(config_ + "/Tarnwick.ini"));
  QTest::mouseClick(form->Check1, Qt::LeftButton);
  EXPECT_EQ(form->Check1->checkState(), Qt::Checked);
  // The box keeps the user's tick even though its write failed.
  EXPECT_EQ(ErrorReports(), 0);
}

TEST_F(OptionsTest, AFailedWriteWarnsOnceAndAgainOnlyAfterAWriteSucceeded) {
  auto form = LoadForm();
  ASSERT_TRUE(dialogs_.messages.empty());
  const QString file = config_ + "/Tarnwick.ini";
  // A folder where the file should be: no write can reach it, whoever runs the test.
  auto break_store = [&] {
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
  };
  // The warning names the file and the system's reason for the failure.
  const QString warning = "Settings could not be saved: " + file + ": Is a directory";
  // A slot connected after the handler: it runs only if no exception left the handler.
  int later_slot_runs = 0;
  // Connected after the form's own handler, so it counts how many times the handler returned
  // normally.
  QObject::connect(form->Text2, &QLineEdit::textChanged, [&] { ++later_slot_runs; });

  break_store();
  QTest::mouseClick(form->Check1, Qt::LeftButton);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].text, warning);
  EXPECT_EQ(dialogs_.messages[0].title, form->ApplicationTitle());
  EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(dialogs_.messages[0].buttons, MessageButtons::kOk);
  EXPECT_EQ(form->Check1->checkState(), Qt::Checked);

  // Typing and clicking on while the store still fails: no more boxes, and every control
  // does what the user asked, the direction's controls included.
  form->Text2->setFocus();
  QTest::keyClicks(form->Text2, "abc");
  // Three keys give three runs: no failed write broke out of the handler.
  EXPECT_EQ(later_slot_runs, 3);
  EXPECT_TRUE(form->Text2->text().endsWith("abc"));
  QTest::mouseClick(form->Option2, Qt::LeftButton);
  EXPECT_TRUE(form->Option2->isChecked());
  EXPECT_TRUE(form->Option5->isEnabled());
  EXPECT_TRUE(form->Text1->isEnabled());
  EXPECT_FALSE(form->Check1->isEnabled());
  QTest::mouseClick(form->Option5, Qt::LeftButton);
  EXPECT_TRUE(form->Option5->isChecked());
  // Still the one warning from the first failure, after several more failed writes.
  EXPECT_EQ(dialogs_.messages.size(), 1u);

  // Once a write gets through, the next failure warns again, once.
  ASSERT_TRUE(QDir(file).removeRecursively());
  // With the folder gone this write succeeds, and it stores the whole text, not only the last key.
  QTest::keyClick(form->Text2, 'd');
  EXPECT_EQ(Stored("Text2").toString(), form->Text2->text());
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  break_store();
  form->Text1->setFocus();
  QTest::keyClicks(form->Text1, "xy");
  QTest::mouseClick(form->Check2, Qt::LeftButton);
  // One success and then a failure again gives exactly one more warning, with the same text.
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1].text, warning);
  EXPECT_EQ(ErrorReports(), 0);
}

}  // namespace
}  // namespace weftline
