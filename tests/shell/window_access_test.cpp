// What a screen reader learns of the window's controls, through Qt's accessibility interfaces
// (the offscreen platform has no bridge to pass them on, but they are the same).
#include <QAccessible>
#include <set>

#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/window_probe.h"

namespace weftline::testing {
namespace {

using WindowAccessTest = GuiTest;

QString Read(QWidget* w, QAccessible::Text what) {
  QAccessibleInterface* control = QAccessible::queryAccessibleInterface(w);
  return control == nullptr ? QStringLiteral("<none>") : control->text(what);
}

// Each control's accessible name must match the table exactly, must differ from every other name,
// and must have a non-empty description where the table marks it as needing one.
TEST_F(WindowAccessTest, EveryControlHasItsOwnNameAndWhereNeededADescription) {
  auto form = LoadForm();
  form->show();
  struct Case {
    QWidget* control;
    const char* name;
    bool described;  // its name alone says too little
  } cases[] = {
      {form->ListView1, "Files to join, in order", true},
      {form->PushButton4, "Move Up", true},
      {form->PushButton5, "Move Down", true},
      {form->PushButton2, "Add Text Files", true},
      {form->PushButton3, "Add All Text Files In Folder", true},
      {form->PushButton6, "Clear List", true},
      {form->PushButton7, "Load Sample/Example Files", true},
      {form->Frame1, "Join Direction", false},
      {form->Option1, "Vertically append text files (up and down)", false},
      {form->Frame3, "Enter Options", false},
      {form->Check1, "Add enter between files when joining", false},
      {form->Check2, "Remove extra enters at end of file", false},
      {form->Option2, "Horizontally join text files (left and right)", false},
      {form->Frame2, "Separating Characters Between Files (Horizontally Only)", false},
      {form->Option3, "None", true},
      {form->Option4, "Space", false},
      {form->Option5, "Comma", false},
      {form->Option7, "Tab", false},
      {form->Option6, "Custom:", true},
      {form->Text1, "Custom separator text", true},
      {form->Frame4, "Save Results To This Folder", false},
      {form->Text2, "Output folder", true},
      {form->PushButton1, "Choose the output folder", true},
      {form->PushButton8, "Start Joining", true},
      {form->ProgressBar1, "Join progress", false},
  };
  // Every name read goes into this set, so a name already given fails the insert.
  std::set<QString> names;
  for (const Case& c : cases) {
    // Labels each failure with the control's object name, for example "Option3".
    SCOPED_TRACE(c.control->objectName().toStdString());
    EXPECT_EQ(Read(c.control, QAccessible::Name), QString::fromUtf8(c.name));
    if (c.described) {
      // Only that some description exists is checked, not its wording.
      EXPECT_FALSE(Read(c.control, QAccessible::Description).isEmpty());
    }
    EXPECT_TRUE(names.insert(Read(c.control, QAccessible::Name)).second) << "name given twice";
  }
  // The table must have one distinct name for each control that Controls() lists, so a control
  // missing from the table fails here.
  EXPECT_EQ(names.size(), Controls(*form).size());
  // The status line reads as what it shows.
  EXPECT_EQ(Read(form->StatusLine1, QAccessible::Name), form->StatusLine1->text());
  // An option is read within its frame.
  QAccessibleInterface* none = QAccessible::queryAccessibleInterface(form->Option3);
  // Stops the test before parent() is used if the option has no accessible parent.
  ASSERT_NE(none->parent(), nullptr);
  EXPECT_EQ(none->parent()->text(QAccessible::Name),
            "Separating Characters Between Files (Horizontally Only)");
}

// The bar's description follows the text it shows: "Progress Bar" at rest, then the progress text.
// Its value interface gives the number, and its name stays "Join progress" throughout.
TEST_F(WindowAccessTest, TheProgressBarGivesItsValueAndWhatItShows) {
  auto form = LoadForm();
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form->ProgressBar1);
  // Checked first because currentValue() below is read through this interface.
  ASSERT_NE(bar->valueInterface(), nullptr);
  EXPECT_EQ(bar->text(QAccessible::Description), "Progress Bar");
  form->progress().SetProgressValue(40);
  form->progress().SetProgressText("Processing: a.txt");
  // The name is fixed and does not take on the shown text "Processing: a.txt".
  EXPECT_EQ(bar->text(QAccessible::Name), "Join progress");
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 40);
  EXPECT_EQ(bar->text(QAccessible::Description), "Processing: a.txt");
}

}  // namespace
}  // namespace weftline::testing
