// The window by keyboard alone: Alt+letter keys, Tab through option groups and into the list.
#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <map>

#include "tests/shell/gui_fixture.h"
#include "tests/shell/list_rows.h"
#include "tests/shell/window_probe.h"

namespace weftline::testing {
namespace {

using WindowKeysTest = GuiTest;

// The Alt+letter key a caption marks, or the empty key.
QKeySequence KeyOf(const QString& caption) { return QKeySequence::mnemonic(caption); }

// One map collects every Alt key in use, menu titles first, so a control's letter is checked
// against the menu bar and against every control listed before it.
TEST_F(WindowKeysTest, EveryButtonOptionAndCheckBoxHasItsOwnKeyBesideTheMenuBars) {
  auto form = LoadForm();
  std::map<QKeySequence, QString> owners;
  for (const QAction* title : form->MenuBar->actions()) {
    // Each menu title must mark a letter, and the test stops at the first that does not, naming
    // it.
    ASSERT_FALSE(KeyOf(title->text()).isEmpty()) << title->text().toStdString();
    owners[KeyOf(title->text())] = "the menu " + title->text();
  }
  // Each of these sixteen controls must mark a letter; PushButton1 is left out and checked
  // separately below.
  const QAbstractButton* keyed[] = {
      form->PushButton2, form->PushButton3, form->PushButton4, form->PushButton5,
      form->PushButton6, form->PushButton7, form->PushButton8, form->Option1,
      form->Option2,     form->Option3,     form->Option4,     form->Option5,
      form->Option6,     form->Option7,     form->Check1,      form->Check2};
  for (const QAbstractButton* control : keyed) {
    SCOPED_TRACE(control->objectName().toStdString());
    const QKeySequence key = KeyOf(control->text());
    ASSERT_FALSE(key.isEmpty());
    // The count is zero only when no menu title or earlier control holds the same key; on failure
    // the message names that earlier owner.
    EXPECT_EQ(owners.count(key), 0u)
        << key.toString().toStdString() << " is also " << owners[key].toStdString();
    // The control is recorded after its check, so the controls that follow are compared against it
    // too.
    owners[key] = control->objectName();
  }
  // "..." has no letter to mark; its accessible name says what it does.
  EXPECT_TRUE(KeyOf(form->PushButton1->text()).isEmpty());
  // A button and the menu entry for the same command share their letter where the menu bar
  // leaves it free.
  const std::pair<const QAbstractButton*, const char*> twins[] = {
      {form->PushButton2, "actionAddTextFiles"}, {form->PushButton4, "actionMoveUp"},
      {form->PushButton5, "actionMoveDown"},     {form->PushButton6, "actionClearList"},
      {form->PushButton8, "actionStartJoining"},
  };
  // Both captions go through KeyOf, so each button must mark the same letter as the menu action
  // found by that object name.
  for (const auto& [button, action] : twins) {
    EXPECT_EQ(KeyOf(button->text()), KeyOf(form->findChild<QAction*>(action)->text())) << action;
  }
}

TEST_F(WindowKeysTest, AltAndTheLetterWorksTheControl) {
  auto form = LoadForm();
  // Keys reach only a shown, active window, so the test stops if activation fails.
  ASSERT_TRUE(ShowActive(*form));
  const auto press = [&](Qt::Key letter) { QTest::keyClick(form.get(), letter, Qt::AltModifier); };
  const struct {
    Qt::Key letter;
    QAbstractButton* control;
  } choices[] = {
      {Qt::Key_E, form->Check1},  {Qt::Key_R, form->Check2},  {Qt::Key_Z, form->Option2},
      {Qt::Key_M, form->Option6}, {Qt::Key_P, form->Option4}, {Qt::Key_V, form->Option1},
  };
  // Each Alt+letter press goes to the form, and the control it names must end up both checked and
  // focused.
  for (const auto& c : choices) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    press(c.letter);
    // qWaitFor keeps processing events until the check shows or time runs out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.control->isChecked(); }));
    EXPECT_TRUE(c.control->hasFocus());
  }
  // The last press in each group decides what is stored: V checks Option1 after Z checked Option2,
  // so "Option" holds 1, and P checks Option4 after M checked Option6, so "Option2" holds 4.
  EXPECT_EQ(Stored("Option").toString(), "1");
  EXPECT_EQ(Stored("Option2").toString(), "4");

  // Buttons run their commands.
  press(Qt::Key_S);
  // With the list empty, S reports "No files added." through the fixture's dialog record, which
  // this waits for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs_.messages.empty(); }));
  EXPECT_EQ(dialogs_.messages.back().text, "No files added.");
  // Two rows give C something to clear, and the wait passes once the row count falls to zero.
  form->ListView1->rows().AppendRows({"/a", "/b"});
  press(Qt::Key_C);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->ListView1->rows().RowCount() == 0; }));
}

TEST_F(WindowKeysTest, TabReachesAnOptionGroupAtItsCheckedOption) {
  // Values are stored before LoadForm, so the form opens with Option2 and Option5 checked.
  Store("Option", "2");
  Store("Option2", "5");
  auto form = LoadForm();
  ASSERT_TRUE(ShowActive(*form));
  // Each call sends Tab, or Shift+Tab, to whichever widget has focus and returns the new focus
  // widget, so calls chain from one another.
  const auto tab = [&](bool back = false) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                    back ? Qt::ShiftModifier : Qt::NoModifier);
    return QApplication::focusWidget();
  };
  form->Option2->setFocus(Qt::TabFocusReason);
  // Tab enters the next group at Option5, the option checked by the stored "5".
  EXPECT_EQ(tab(), form->Option5);  // Comma, not None
  EXPECT_EQ(tab(), form->Text1);
  EXPECT_EQ(tab(true), form->Option5);
  EXPECT_EQ(tab(true), form->Option2);
  // The arrow keys move inside the group and check the option they reach.
  form->Option5->setFocus(Qt::TabFocusReason);
  // Down from Option5 reaches Option7, checks it and stores 7, so the next Tab into the group
  // lands on Option7.
  QTest::keyClick(form->Option5, Qt::Key_Down);
  EXPECT_TRUE(form->Option7->isChecked());
  EXPECT_TRUE(form->Option7->hasFocus());
  EXPECT_EQ(Stored("Option2").toString(), "7");
  form->Option2->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(tab(), form->Option7);

  // Vertical: Tab passes the unchecked direction and the disabled separators by.
  form->Option1->click();
  form->Check2->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(tab(), form->Text2);
  EXPECT_EQ(tab(true), form->Check2);
  EXPECT_EQ(tab(true), form->Check1);
  // Option1 is reached because the click above checked it; the unchecked Option2 is skipped.
  EXPECT_EQ(tab(true), form->Option1);
}

TEST_F(WindowKeysTest, TabIntoTheListSelectsARowThatDeleteRemovesAtOnce) {
  auto form = LoadForm();
  form->ListView1->rows().AppendRows({"/a", "/b", "/c"});
  ASSERT_TRUE(ShowActive(*form));
  form->PushButton4->setFocus(Qt::TabFocusReason);
  // Shift+Tab from Move Up lands in the list, because the list comes just before Move Up in the
  // tab order.
  QTest::keyClick(form->PushButton4, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_TRUE(form->ListView1->hasFocus());
  // SelectedRow counts from 1, so entering the list selects "/a", which Delete removes at once.
  EXPECT_EQ(form->ListView1->SelectedRow(), 1);
  QTest::keyClick(form->ListView1, Qt::Key_Delete);
  EXPECT_EQ(Rows(form->ListView1->rows()), (std::vector<std::string>{"/b", "/c"}));
  // The selection stays at row 1, which is now "/b".
  EXPECT_EQ(form->ListView1->SelectedRow(), 1);
  QTest::keyClick(form->ListView1, Qt::Key_Down);
  QTest::keyClick(form->ListView1, Qt::Key_Delete);
  EXPECT_EQ(Rows(form->ListView1->rows()), (std::vector<std::string>{"/b"}));
  // Deleting "/c" at row 2 moves the selection up to row 1, the only row left.
  EXPECT_EQ(form->ListView1->SelectedRow(), 1);
}

}  // namespace
}  // namespace weftline::testing
