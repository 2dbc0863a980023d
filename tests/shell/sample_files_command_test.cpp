/*
 * These tests cover the command that adds the program's sample files to the list. At the first
 * start, the form lists the Samples folder beside the program and stores the paths, joined by '|'
 * and scrambled with the configured key. Later starts keep that stored list. The command
 * unscrambles it, appends each path that is not already an exact row and still exists, then asks
 * whether to open the folder. The fixture answers questions and folder showing from queued
 * answers, and the tests read the recorded messages and the folders that were shown.
 */
#include "shell/sample_files_command.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>

#include "folders/codec.h"
#include "folders/file_listing.h"
#include "folders/sample_files.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/list_rows.h"
#include "weftline_config.h"

namespace weftline {
namespace {

using testing::GuiTest;
using testing::Rows;

// This pump's DoEvents does nothing, so the codec can be called directly without yielding to any
// event loop.
class NoPump : public EventPump {
 public:
  void DoEvents() override {}
};

constexpr char kQuestion[] =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";

class SampleFilesTest : public GuiTest {
 protected:
  std::string Samples() const { return program_.toStdString() + "/Samples"; }

  void WriteSamples(const std::vector<std::string>& names) {
    std::filesystem::create_directories(Samples());
    // Each sample file holds its own name followed by CR LF.
    for (const auto& n : names) root_.Write("program/Samples/" + n, n + "\r\n");
  }

  // The sample paths in the folder's listing order.
  std::vector<std::string> ListedSamples() const {
    const auto names = ListFilesInFolder(Samples(), "*.*");
    std::vector<std::string> paths;
    // The loop starts at index 1, skipping the listing's first entry. Each remaining name becomes
    // a path in the Samples folder, in listing order.
    for (std::size_t i = 1; i < names.size(); ++i) paths.push_back(Samples() + "/" + names[i]);
    return paths;
  }

  // The stored sample list, unscrambled.
  std::string StoredPlainList() const {
    NoPump pump;
    return UnscrambleText(SettingsStore().ReadSampleList(), config::kCodecKey, pump);
  }

  // Counts the messages that carry the question, and checks that each one has the program's title,
  // no icon and Yes/No buttons.
  int Questions() const {
    int n = 0;
    for (const auto& m : dialogs_.messages) {
      if (m.text == kQuestion) {
        EXPECT_EQ(m.title, "Weftline");
        EXPECT_EQ(m.icon, MessageIcon::kNone);
        EXPECT_EQ(m.buttons, MessageButtons::kYesNo);
        ++n;
      }
    }
    return n;
  }
};

TEST_F(SampleFilesTest, FirstStartStoresTheScrambledListOfTheSampleFolder) {
  WriteSamples({"names.txt", "cities.txt", "scores.txt"});
  auto form = LoadForm();
  const auto listed = ListedSamples();
  ASSERT_EQ(listed.size(), 3u);
  // For three listed files the plain text is "p0|p1|p2", in the folder's listing order.
  const std::string plain = listed[0] + "|" + listed[1] + "|" + listed[2];
  EXPECT_EQ(StoredPlainList(), plain);
  // Stored scrambled with the configured key, not as plain text.
  NoPump pump;
  // Scrambling the same text with the same key gives the same stored value, so the two can be
  // compared directly.
  EXPECT_EQ(SettingsStore().ReadSampleList(), ScrambleText(plain, config::kCodecKey, pump));
  EXPECT_NE(SettingsStore().ReadSampleList(), plain);
}

TEST_F(SampleFilesTest, AddsTheSamplesInListingOrderThenAsksEveryTime) {
  WriteSamples({"names.txt", "cities.txt", "scores.txt"});
  auto form = LoadForm();
  // Answers are used in order: the first question gets No, so no folder is shown; the second gets
  // Yes.
  dialogs_.message_answers = {MessageAnswer::kNo, MessageAnswer::kYes};
  form->PushButton7->click();
  EXPECT_EQ(Rows(form->ListView1->rows()), ListedSamples());
  EXPECT_EQ(Questions(), 1);
  EXPECT_TRUE(dialogs_.shown_folders.empty());

  // All are listed already: nothing is added, the question comes again.
  form->PushButton7->click();
  EXPECT_EQ(form->ListView1->rows().RowCount(), 3);
  EXPECT_EQ(Questions(), 2);
  // The folder is shown with a trailing slash after the Samples name.
  EXPECT_EQ(dialogs_.shown_folders, std::vector<QString>{program_ + "/Samples/"});
  EXPECT_EQ(ErrorReports(), 0);
}

// The comparison against rows already in the list is case-sensitive. An upper-cased copy of a
// sample's path stays in place, and the exact path is still appended after it.
TEST_F(SampleFilesTest, OnlyTheExactTextCountsAsListed) {
  WriteSamples({"names.txt"});
  auto form = LoadForm();
  const std::string sample = ListedSamples().at(0);
  const std::string other_case = QString::fromStdString(sample).toUpper().toStdString();
  form->ListView1->rows().AppendRow(other_case);
  form->PushButton7->click();
  EXPECT_EQ(Rows(form->ListView1->rows()), (std::vector<std::string>{other_case, sample}));
}

TEST_F(SampleFilesTest, TheListOfTheFirstStartIsKeptAndGoneFilesAreSkipped) {
  WriteSamples({"names.txt", "cities.txt"});
  LoadForm();
  const auto first = ListedSamples();
  // The first sample is deleted and a new one is written after the list was stored. The stored
  // list is not rebuilt, so only the second original file is added.
  std::filesystem::remove(first[0]);
  WriteSamples({"later.txt"});
  // A second start keeps the stored list: the later file is never offered.
  auto form = LoadForm();
  form->PushButton7->click();
  EXPECT_EQ(Rows(form->ListView1->rows()), std::vector<std::string>{first[1]});
  EXPECT_EQ(Questions(), 1);
}

// The stored list is the empty text both when there is no folder and when the folder is empty.
// Messages are cleared on each pass, so each pass counts only its own question.
TEST_F(SampleFilesTest, WithoutSampleFilesTheEmptyTextIsStoredAndTheQuestionStillAsked) {
  for (bool folder_exists : {false, true}) {
    SCOPED_TRACE(folder_exists ? "empty folder" : "no folder");
    if (folder_exists) WriteSamples({});
    auto form = LoadForm();
    EXPECT_EQ(Stored("Snapshot"), QVariant(QString("")));
    dialogs_.messages.clear();
    form->PushButton7->click();
    EXPECT_EQ(form->ListView1->rows().RowCount(), 0);
    EXPECT_EQ(Questions(), 1);
  }
}

// The command stops at the failure: exactly one error report is shown, its text starts with the
// failure's name and where it happened, and the question is never asked.
TEST_F(SampleFilesTest, AFailureIsReportedAndEndsTheCommand) {
  // A stored value past the codec's limit cannot be decoded.
  SettingsStore().WriteSampleList(std::string(32768, 'a'));
  auto form = LoadForm();
  form->PushButton7->click();
  ASSERT_EQ(ErrorReports(), 1);
  EXPECT_TRUE(dialogs_.messages[0].text.startsWith(
      "Overflow\r\nin Braidmill2021/08/31.Form1.PushButton7_Click at line 100"));
  EXPECT_EQ(Questions(), 0);
}

TEST_F(SampleFilesTest, TheBuiltProgramHasItsSampleFilesBesideIt) {
  NoPump pump;
  // The list is built from the build's binary directory, so the two named samples must have been
  // placed beside the test program.
  const std::string stored = BuildSampleList(WEFTLINE_TEST_BIN_DIR, pump);
  const std::string plain = UnscrambleText(stored, config::kCodecKey, pump);
  EXPECT_NE(plain.find("/Samples/names.txt"), std::string::npos) << plain;
  EXPECT_NE(plain.find("/Samples/notes.txt"), std::string::npos) << plain;
}

TEST_F(SampleFilesTest, WithoutAProgramToShowTheFolderTheUserIsToldWhereItIs) {
  WriteSamples({"names.txt"});
  auto form = LoadForm();
  dialogs_.message_answers = {MessageAnswer::kYes};
  // The folder could not be shown, so a warning that gives the folder's path follows the question
  // as the second message.
  dialogs_.show_folder_answers = {false};
  form->PushButton7->click();
  const QString folder = program_ + "/Samples/";
  EXPECT_EQ(dialogs_.shown_folders, std::vector<QString>{folder});
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1].text,
            "No program could be started to show this folder. Open it by hand in your file "
            "manager:\n" +
                folder);
  EXPECT_EQ(dialogs_.messages[1].icon, MessageIcon::kWarning);
  EXPECT_EQ(dialogs_.messages[1].title, form->ApplicationTitle());
}

}  // namespace
}  // namespace weftline
