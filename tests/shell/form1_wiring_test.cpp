// The window hands its buttons and the list's gestures to the commands that handle them.
#include <QPushButton>
#include <QTest>

#include "filelist/file_list_view.h"
#include "shell/form1.h"
#include "tests/shell/gui_fixture.h"

namespace weftline::testing {
namespace {

using Form1WiringTest = GuiTest;

// Reads the list's rows top to bottom; row numbers start at 1, so the loop runs from 1 through
// RowCount inclusive.
std::vector<std::string> Rows(const Form1& form) {
  std::vector<std::string> rows;
  for (int i = 1; i <= form.ListView1->rows().RowCount(); ++i)
    rows.push_back(form.ListView1->rows().RowText(i));
  return rows;
}

TEST_F(Form1WiringTest, TheMoveButtonsMoveTheSelectedRow) {
  auto form = LoadForm();
  form->ListView1->rows().AppendRows({"A", "B", "C"});
  // Selecting row 2 ("B") and pressing Move Up once gives B A C; pressing Move Down twice then
  // carries B from row 1 to row 3, giving A C B, and the selection follows it.
  form->ListView1->SelectRow(2);
  QTest::mouseClick(form->PushButton4, Qt::LeftButton);
  EXPECT_EQ(Rows(*form), (std::vector<std::string>{"B", "A", "C"}));
  QTest::mouseClick(form->PushButton5, Qt::LeftButton);
  QTest::mouseClick(form->PushButton5, Qt::LeftButton);
  EXPECT_EQ(Rows(*form), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(form->ListView1->SelectedRow(), 3);
}

TEST_F(Form1WiringTest, ARowClickShowsTheDragImageBesideTheProgram) {
  // The drag image must be beside the program before the form loads; pressing on the first row's
  // centre sets the list's pointer to 99, and releasing sets it back to 1.
  CopyBesideProgram(QStringLiteral("drag.ico"));
  auto form = LoadForm();
  form->show();
  form->ListView1->rows().AppendRows({"A", "B"});
  QWidget* viewport = form->ListView1->viewport();
  const QPoint on_first =
      form->ListView1->visualRect(form->ListView1->model()->index(0, 0)).center();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, on_first);
  EXPECT_EQ(form->ListView1->MousePointer(), 99);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, on_first);
  EXPECT_EQ(form->ListView1->MousePointer(), 1);
}

}  // namespace
}  // namespace weftline::testing
