// Undo and Redo in the window: every way of adding rows is one step, the keys and the List
// menu take steps back and make them again, the menu names them, a text box keeps its own
// undo, and nothing is taken back while a join or an import runs.
#include <QAction>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <functional>

#include "filelist/list_drop.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/list_rows.h"

namespace weftline::testing {
namespace {

using Texts = std::vector<std::string>;

class ListUndoTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    std::filesystem::create_directories(program_.toStdString() + "/Samples");
    for (const char* name : {"one.txt", "two.txt"})
      root_.File(std::string("program/Samples/") + name);
    form_ = LoadForm();  // stores this program folder's sample list
  }

  QAction* Action(const char* name) { return form_->findChild<QAction*>(QLatin1String(name)); }
  Texts ListRows() const { return Rows(form_->ListView1->rows()); }
  ListHistory& History() { return form_->ListView1->rows().history(); }

  // Shows the window and makes it the active one, as keys need.
  void ShowActive() {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  std::unique_ptr<Form1> form_;
};

TEST_F(ListUndoTest, EveryWayOfAddingRowsIsOneStepTakenBackWhole) {
  // A tree whose import hands its rows over in many pieces.
  for (int folder = 0; folder < 10; ++folder) {
    for (int n = 0; n < 30; ++n) {
      root_.File("tree/d" + std::to_string(folder) + "/f" + std::to_string(n) + ".txt");
    }
  }
  const std::string tree = root_ / "tree";
  const std::string single = root_.File("single.txt");
  struct Case {
    const char* step;
    std::function<void()> add;
  } cases[] = {
      {"Add Text Files",
       [&] {
         dialogs_.open_files_answers = {
             {QString::fromStdString(single), QString::fromStdString(root_.File("other.txt"))}};
         form_->PushButton2->click();
       }},
      {"Add All Text Files In Folder",
       [&] {
         dialogs_.input_answers = {"txt"};
         dialogs_.browse_answers = {QString::fromStdString(tree)};
         form_->PushButton3->click();
       }},
      {"Drop",
       [&] {
         QMimeData data;
         data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tree)),
                       QUrl::fromLocalFile(QString::fromStdString(single))});
         form_->list_drop().AddDroppedPaths(&data);
       }},
      {"Load Sample/Example Files", [&] { form_->PushButton7->click(); }},
      {"Add Files Named at Start-Up",
       [&] {
         form_->OpenPaths({tree, single});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    form_->ListView1->rows().Clear();
    form_->ListView1->rows().AppendRow("/already");
    c.add();
    const Texts added = ListRows();
    ASSERT_GT(added.size(), 2u);
    EXPECT_EQ(Action("actionUndo")->text(), QString("U&ndo ") + c.step);
    Action("actionUndo")->trigger();
    EXPECT_EQ(ListRows(), Texts{"/already"});
    EXPECT_EQ(Action("actionRedo")->text(), QString("R&edo ") + c.step);
    Action("actionRedo")->trigger();
    EXPECT_EQ(ListRows(), added);
  }
}

TEST_F(ListUndoTest, TheKeysTakeListStepsButInATextBoxTheyAreTheBoxsOwn) {
  ShowActive();
  form_->ListView1->rows().AppendRows({"/c", "/a", "/b"});
  Action("actionSortByName")->trigger();
  EXPECT_EQ(Action("actionUndo")->text(), "U&ndo Sort by Name");
  form_->ListView1->setFocus();
  QTest::keySequence(form_->ListView1, QKeySequence("Ctrl+Z"));
  EXPECT_EQ(ListRows(), (Texts{"/c", "/a", "/b"}));
  QTest::keySequence(form_->ListView1, QKeySequence("Ctrl+Shift+Z"));
  EXPECT_EQ(ListRows(), (Texts{"/a", "/b", "/c"}));

  // Typing in the output folder's box is taken back by the box, the list stays.
  const QString folder = form_->Text2->text();
  form_->Text2->setFocus();
  form_->Text2->end(false);
  QTest::keyClicks(form_->Text2, "ab");
  ASSERT_EQ(form_->Text2->text(), folder + "ab");
  QTest::keySequence(form_->Text2, QKeySequence("Ctrl+Z"));
  EXPECT_EQ(form_->Text2->text(), folder);
  EXPECT_EQ(ListRows(), (Texts{"/a", "/b", "/c"}));
  QTest::keySequence(form_->Text2, QKeySequence("Ctrl+Shift+Z"));
  EXPECT_EQ(form_->Text2->text(), folder + "ab");
  EXPECT_EQ(ListRows(), (Texts{"/a", "/b", "/c"}));
  EXPECT_EQ(Action("actionUndo")->text(), "U&ndo Sort by Name");
}

TEST_F(ListUndoTest, NothingIsTakenBackWhileAJoinRunsAndTheJoinIsNoStep) {
  const std::string out = root_.Dir("out");
  form_->Text2->setText(QString::fromStdString(out));
  Texts files;
  for (int i = 0; i < 3; ++i) files.push_back(root_.File("f" + std::to_string(i), "x\r\n"));
  form_->ListView1->rows().AppendRows(files);
  Action("actionReverseOrder")->trigger();
  const Texts reversed = ListRows();
  std::vector<bool> enabled_during;
  {
    EventProbe probe([&] {
      if (!form_->IsWorkRunning()) return;
      enabled_during.push_back(Action("actionUndo")->isEnabled());
      Action("actionUndo")->trigger();
      QTest::keySequence(form_.get(), QKeySequence("Ctrl+Z"));
    });
    EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kDone);
  }
  ASSERT_FALSE(enabled_during.empty());
  EXPECT_EQ(std::count(enabled_during.begin(), enabled_during.end(), true), 0);
  EXPECT_EQ(ListRows(), reversed);
  // Once the join has ended: enabled, and the last step is still the one before it.
  EXPECT_TRUE(Action("actionUndo")->isEnabled());
  EXPECT_EQ(History().UndoName(), "Reverse Order");
  EXPECT_FALSE(History().CanRedo());
}

TEST_F(ListUndoTest, WithNothingToTakeBackTheEntriesAreDisabledAndUnnamed) {
  EXPECT_FALSE(Action("actionUndo")->isEnabled());
  EXPECT_FALSE(Action("actionRedo")->isEnabled());
  EXPECT_EQ(Action("actionUndo")->text(), "U&ndo");
  form_->ListView1->rows().AppendRow("/a");
  form_->ListView1->SelectRow(1);
  QTest::keyClick(form_->ListView1, Qt::Key_Delete);
  EXPECT_TRUE(Action("actionUndo")->isEnabled());
  EXPECT_EQ(Action("actionUndo")->text(), "U&ndo Remove");
  Action("actionUndo")->trigger();
  EXPECT_EQ(ListRows(), Texts{"/a"});
  // The row taken back in is the one selected.
  EXPECT_EQ(form_->ListView1->SelectedRow(), 1);
  EXPECT_TRUE(Action("actionRedo")->isEnabled());
}

}  // namespace
}  // namespace weftline::testing
