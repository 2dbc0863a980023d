#include "shell/output_folder.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "tests/shell/gui_fixture.h"

namespace weftline {
namespace {

using testing::GuiTest;
using OutputFolderTest = GuiTest;

TEST_F(OutputFolderTest, CancelChangesNothing) {
  auto form = LoadForm();
  form->Text2->setText("/before/");
  dialogs_.browse_answers = {QString()};
  form->PushButton1->click();
  ASSERT_EQ(dialogs_.browses.size(), 1u);
  EXPECT_EQ(dialogs_.browses[0].title, "Save To This Folder");
  EXPECT_EQ(form->Text2->text(), "/before/");
  EXPECT_EQ(Stored("Text2").toString(), "/before/");
  EXPECT_FALSE(Stored("LastFolderDot").isValid());
}

struct ChoiceCase {
  const char* chosen;    // what the chooser returned
  const char* last_dot;  // stored as "LastFolderDot"
  const char* text2;     // shown in Text2
};

TEST_F(OutputFolderTest, AChoiceEndsWithExactlyOneSlash) {
  const ChoiceCase cases[] = {
      {"/srv/out", "/srv/out", "/srv/out/"},
      {"/", "/", "/"},
      // A chooser that answers with a trailing "/" is trimmed to the rule's form first.
      {"/srv/x/", "/srv/x", "/srv/x/"},
      {"/srv/with space", "/srv/with space", "/srv/with space/"},
  };
  auto form = LoadForm();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    dialogs_.browse_answers = {QString::fromUtf8(c.chosen)};
    form->PushButton1->click();
    EXPECT_EQ(Stored("LastFolderDot").toString(), c.last_dot);
    EXPECT_EQ(form->Text2->text(), c.text2);
    EXPECT_EQ(Stored("Text2").toString(), c.text2);
  }
  EXPECT_EQ(ErrorReports(), 0);
}

TEST_F(OutputFolderTest, TheChooserReopensAtTheLastChoice) {
  auto form = LoadForm();
  dialogs_.browse_answers = {"/srv/a"};
  form->PushButton1->click();
  form->PushButton1->click();  // cancelled
  ASSERT_EQ(dialogs_.browses.size(), 2u);
  EXPECT_EQ(dialogs_.browses[0].start_folder, "");
  EXPECT_EQ(dialogs_.browses[1].start_folder, "/srv/a");
}

TEST_F(OutputFolderTest, AFailedRecordIsReportedAndTheFolderStillShown) {
  auto form = LoadForm();
  QFile::remove(config_ + "/Tarnwick.ini");
  ASSERT_TRUE(QDir().mkpath(config_ + "/Tarnwick.ini"));
  dialogs_.browse_answers = {"/srv/out"};
  form->PushButton1->click();
  // "LastFolderDot" cannot be written (line 106), then Text2's own write fails inside the
  // statement that sets it (line 110); the box shows the choice all the same.
  ASSERT_EQ(ErrorReports(), 2);
  EXPECT_EQ(dialogs_.messages.size(), 2u);  // the command's reports, and no warning besides
  EXPECT_TRUE(dialogs_.messages[0].text.contains(
      "in Braidmill2021/08/31.Form1.PushButton1_Click at line 106"));
  EXPECT_TRUE(dialogs_.messages[1].text.contains("at line 110"));
  EXPECT_EQ(form->Text2->text(), "/srv/out/");
}

}  // namespace
}  // namespace weftline
