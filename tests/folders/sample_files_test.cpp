/*
 * Tests that BuildSampleList turns a tree's Samples folder into a scrambled text and that
 * AppendSampleFiles reads such a text back into a file list. Snapshots are unscrambled with the
 * configured codec key and compared with the full paths that ListFilesInFolder gives, joined by
 * bars. A missing Samples folder, or one holding only a subfolder, gives the empty text. Loading
 * adds rows in stored order and skips files that are gone and texts already listed, comparing
 * texts exactly. A test pump counts the yields of each call.
 */
#include "folders/sample_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "folders/codec.h"
#include "folders/file_listing.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"
#include "weftline_config.h"

namespace weftline {
namespace {

using testing::TempDir;
using testing::TestPump;
using testing::TestRows;
using Rows = std::vector<std::string>;

// Unscrambles with the same key the code stores with, so assertions can compare plain paths; its
// own pump keeps these calls out of the counts the tests check.
std::string Plain(const std::string& snapshot) {
  TestPump pump;
  return UnscrambleText(snapshot, config::kCodecKey, pump);
}

TEST(FoldersSamples, BuildListsTheSampleFolderInListingOrder) {
  TempDir tree;
  for (const std::string name : {"names.txt", "cities.txt", "notes.md"})
    tree.File("Samples/" + name);
  tree.Dir("Samples/inner");
  TestPump pump;
  const std::string snapshot = BuildSampleList(tree.root(), pump);
  // The stored text must differ from its plain form, so the list is never kept as bare paths.
  EXPECT_NE(snapshot, Plain(snapshot));
  std::string expected;
  for (const std::string& name : ListFilesInFolder(tree.Path("Samples"), "*.*")) {
    // Empty names are skipped. Each kept name becomes a full path, and the paths are joined by '|'
    // in listing order.
    if (name.empty()) continue;
    if (!expected.empty()) expected += '|';
    expected += tree.Path("Samples/") + name;
  }
  EXPECT_EQ(Plain(snapshot), expected);
  // Three files give two bars, so the inner folder adds no entry.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '|'), 2);
  // Building yields to the pump at least once.
  EXPECT_GT(pump.calls, 0);
}

TEST(FoldersSamples, TheBundledNotesNameTheSamplesInTheOrderTheyAreAdded) {
  const std::string folder = WEFTLINE_SAMPLES_DIR;
  const std::vector<std::string> names = ListFilesInFolder(folder, "*.*");
  // The listing's first entry is left out, and the remaining names give the order the samples are
  // added in.
  const Rows listed(names.begin() + 1, names.end());
  ASSERT_FALSE(listed.empty());
  // The notes tell the user which file comes where; the first mention of each file follows the
  // order in which the samples are added, and every sample is mentioned.
  const std::string notes = testing::ReadBytes(folder + "/notes.txt");
  // Matches .txt names made of letters, digits, '_' and '-'.
  const std::regex file_name(R"([A-Za-z0-9_-]+\.txt)");
  Rows mentioned;
  for (auto it = std::sregex_iterator(notes.begin(), notes.end(), file_name);
       it != std::sregex_iterator(); ++it) {
    // Only the first mention of a name is kept, so "a.txt b.txt a.txt" gives {a.txt, b.txt}.
    if (std::find(mentioned.begin(), mentioned.end(), it->str()) == mentioned.end()) {
      mentioned.push_back(it->str());
    }
  }
  EXPECT_EQ(mentioned, listed);
}

TEST(FoldersSamples, MissingOrEmptyFolderGivesTheEmptyText) {
  TempDir tree;
  TestPump pump;
  EXPECT_EQ(BuildSampleList(tree.root(), pump), "");
  tree.Dir("Samples/only-a-folder");
  // A Samples folder with no files still gives the empty text.
  EXPECT_EQ(BuildSampleList(tree.root(), pump), "");
}

TEST(FoldersSamples, LoadAddsWhatExistsAndIsNotListedYet) {
  TempDir tree;
  const std::string a = tree.File("Samples/a.txt");
  const std::string b = tree.File("Samples/b.txt");
  const std::string c = tree.File("Samples/c.txt");
  TestPump pump;
  const std::string snapshot = BuildSampleList(tree.root(), pump);
  const std::string plain = Plain(snapshot);
  // b is removed after the snapshot, so the snapshot still names it.
  std::filesystem::remove(b);

  TestRows rows;
  AppendSampleFiles(snapshot, rows, pump);
  // Stored order, without the file that has gone.
  Rows expected;
  std::size_t start = 0;
  while (true) {
    // Splits the plain text at bars; a length of npos takes the rest. For "A|B|C" with B gone,
    // expected is {A, C}.
    const std::size_t bar = plain.find('|', start);
    const std::string entry = plain.substr(start, bar == std::string::npos ? bar : bar - start);
    if (entry != b) expected.push_back(entry);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  EXPECT_EQ(rows.rows, expected);

  // A second load adds nothing.
  AppendSampleFiles(snapshot, rows, pump);
  // The rows already hold every existing entry, so a second load adds no duplicates.
  EXPECT_EQ(rows.rows, expected);
}

TEST(FoldersSamples, LoadComparesTextsExactly) {
  TempDir tree;
  const std::string a = tree.File("Samples/a.txt");
  TestPump pump;
  TestRows rows;
  std::string other_case = a;
  // The character five from the end is the 'a' of "a.txt", so the row differs only by "A.txt".
  other_case.replace(other_case.size() - 5, 1, "A");
  rows.AppendRow(other_case);
  AppendSampleFiles(BuildSampleList(tree.root(), pump), rows, pump);
  // Texts differing only in case both stay, in order.
  EXPECT_EQ(rows.rows, (Rows{other_case, a}));
}

TEST(FoldersSamples, LoadOfTheEmptyTextAddsNothing) {
  TestPump pump;
  TestRows rows;
  // The empty text yields no rows.
  AppendSampleFiles("", rows, pump);
  EXPECT_TRUE(rows.rows.empty());
}

}  // namespace
}  // namespace weftline
