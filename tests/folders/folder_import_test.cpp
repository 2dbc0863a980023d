#include "folders/folder_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::TempDir;
using testing::TestPump;
using testing::TestReports;
using testing::TestRows;
using Rows = std::vector<std::string>;

Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A folder with one file of each kind that the import pass tells apart.
void MakeMixedFolder(const TempDir& tree, const std::string& folder) {
  tree.Dir(folder);
  for (const char* name : {"a.txt", "~temp.txt", "x~y.txt", ".writable.txt", "b.log", "c.TXT"}) {
    tree.File(folder + "/" + name);
  }
  ::chmod(tree.File(folder + "/.readonly.txt").c_str(), 0444);
}

TEST(FoldersImport, FiltersNamesAndHiddenWritableFiles) {
  TempDir tree;
  MakeMixedFolder(tree, "R");
  const std::string r = tree.Path("R/");
  const struct {
    const char* pattern;
    Rows rows;
  } cases[] = {
      {"*.txt", {r + ".readonly.txt", r + "a.txt", r + "c.TXT", r + "x~y.txt"}},
      {"*.TXT", {r + ".readonly.txt", r + "a.txt", r + "c.TXT", r + "x~y.txt"}},
      {"*.*", {r + ".readonly.txt", r + "a.txt", r + "b.log", r + "c.TXT", r + "x~y.txt"}},
      {"*.doc", {}},
  };
  for (const auto& c : cases) {
    TestRows rows;
    TestPump pump;
    ImportFolderFiles({r}, c.pattern, rows, pump);
    EXPECT_EQ(Sorted(rows.rows), c.rows) << c.pattern;
  }
}

TEST(FoldersImport, FoldersInListOrderAndPathsCollapsed) {
  TempDir tree;
  tree.Dir("P");
  tree.File("P/p.txt");
  tree.Dir("Q");
  tree.File("Q/q.txt");
  tree.Dir("Empty");
  TestRows rows;
  TestPump pump;
  ImportFolderFiles({tree.Path("Q//"), tree.Path("Empty/"), tree.Path("P/")}, "*.txt", rows, pump);
  EXPECT_EQ(rows.rows, (Rows{tree.Path("Q/q.txt"), tree.Path("P/p.txt")}));
}

TEST(FoldersImport, ManyFiles) {
  TempDir tree;
  tree.Dir("R");
  for (int i = 0; i < 101; ++i) tree.File("R/f" + std::to_string(i) + ".txt");
  TestRows rows;
  TestPump pump;
  ImportFolderFiles({tree.Path("R/")}, "*.txt", rows, pump);
  EXPECT_EQ(rows.rows.size(), 101u);
}

TEST(FoldersImport, AFolderThatFailsIsPassedOnAndTheRestImported) {
  TempDir tree;
  tree.Dir("P");
  tree.File("P/p.txt");
  std::vector<std::string> failures;
  TestRows rows;
  TestPump pump;
  ImportFolderFiles({tree.Path("gone/"), tree.Path("P/")}, "*.*", rows, pump,
                    [&](std::string_view d) { failures.emplace_back(d); });
  EXPECT_EQ(failures, Rows{"No such file or directory"});
  EXPECT_EQ(rows.rows, Rows{tree.Path("P/p.txt")});
  // Without a handler the failure is skipped silently.
  TestRows quiet;
  ImportFolderFiles({tree.Path("gone/"), tree.Path("P/")}, "*.*", quiet, pump);
  EXPECT_EQ(quiet.rows, Rows{tree.Path("P/p.txt")});
}

TEST(FoldersImport, YieldsAsTheRowsArrive) {
  TempDir tree;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.log", "e.txt"})
    tree.File("P/" + std::string(name));
  tree.File("Q/f.txt");
  TestRows rows;
  TestPump pump;
  std::vector<std::size_t> seen;
  pump.on_events = [&] { seen.push_back(rows.rows.size()); };
  ImportFolderFiles({tree.Path("P/"), tree.Path("Q/")}, "*.txt", rows, pump);
  ASSERT_EQ(rows.rows.size(), 5u);
  // With no interval the pass yields after every row, so each count is seen while it runs.
  for (std::size_t n = 0; n <= 5; ++n) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), n), seen.end()) << n << " rows";
  }
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(FoldersImport, FilesInNaturalOrderFolderByFolder) {
  TempDir tree;
  for (const char* name :
       {"R/chapter10.txt", "R/Chapter2.txt", "R/chapter1.txt", "R/Notes.txt", "R/appendix.txt",
        "R/part10/b.txt", "R/part10/A.txt", "R/Part2/x12.txt", "R/Part2/x9.txt"}) {
    tree.File(name);
  }
  TestRows rows;
  TestPump pump;
  TestReports reports;
  DropPaths({tree.Path("R")}, "*.txt", rows, pump, reports);
  const std::string r = tree.Path("R/");
  EXPECT_EQ(rows.rows, (Rows{r + "appendix.txt", r + "chapter1.txt", r + "Chapter2.txt",
                             r + "chapter10.txt", r + "Notes.txt", r + "Part2/x9.txt",
                             r + "Part2/x12.txt", r + "part10/A.txt", r + "part10/b.txt"}));
}

TEST(FoldersDrop, FilesAreAddedUnchangedInDropOrder) {
  TempDir tree;
  const std::string image = tree.File("picture.png");
  const std::string text = tree.File("notes.txt");
  TestRows rows;
  rows.AppendRow(text);
  TestPump pump;
  TestReports reports;
  // No existence, extension or duplicate test, and no normalisation.
  const Rows dropped = {text, image, tree.root() + "//missing.bin"};
  DropPaths(dropped, "*.*", rows, pump, reports);
  EXPECT_EQ(rows.rows, (Rows{text, text, image, tree.root() + "//missing.bin"}));
}

TEST(FoldersDrop, FolderBringsItsOwnFilesFirstThenItsSubFolders) {
  TempDir tree;
  tree.Dir("D/sub");
  tree.File("D/sub/b.log");
  tree.File("D/a.txt");
  MakeMixedFolder(tree, "D/mixed");
  for (const std::string& start : {tree.Path("D"), tree.Path("D/")}) {
    TestRows rows;
    TestPump pump;
    TestReports reports;
    DropPaths({start}, "*.*", rows, pump, reports);
    ASSERT_EQ(rows.rows.size(), 7u) << start;
    EXPECT_EQ(rows.rows.front(), tree.Path("D/a.txt"));
    const std::string m = tree.Path("D/mixed/");
    EXPECT_EQ(Sorted(rows.rows),
              (Rows{tree.Path("D/a.txt"), m + ".readonly.txt", m + "a.txt", m + "b.log",
                    m + "c.TXT", m + "x~y.txt", tree.Path("D/sub/b.log")}));
    EXPECT_TRUE(reports.reports.empty());
  }
}

TEST(FoldersDrop, FoldersAndFilesKeepTheDropOrder) {
  TempDir tree;
  tree.Dir("One");
  tree.File("One/1.txt");
  tree.Dir("Two");
  tree.File("Two/2.txt");
  tree.Dir("Empty");
  const std::string loose = tree.File("loose.txt");
  TestRows rows;
  TestPump pump;
  TestReports reports;
  DropPaths({tree.Path("Two"), loose, tree.Path("Empty"), tree.Path("One")}, "*.*", rows, pump,
            reports);
  EXPECT_EQ(rows.rows, (Rows{tree.Path("Two/2.txt"), loose, tree.Path("One/1.txt")}));
}

TEST(FoldersDrop, PatternSelectsTheFilesOfAFolder) {
  TempDir tree;
  tree.Dir("D");
  tree.File("D/a.txt");
  tree.File("D/b.log");
  TestRows rows;
  TestPump pump;
  TestReports reports;
  DropPaths({tree.Path("D")}, "*.log", rows, pump, reports);
  EXPECT_EQ(rows.rows, Rows{tree.Path("D/b.log")});
}

TEST(FoldersImport, ExtensionIsMatchedWithoutBlanksAroundItOrALeadingDot) {
  const struct {
    const char* typed;
    const char* pattern;
  } cases[] = {
      {"txt", "*.txt"},       {".txt", "*.txt"}, {"txt ", "*.txt"}, {" .txt\t", "*.txt"},
      {". txt", "*.txt"},     {"TXT", "*.TXT"},  {"*", "*.*"},      {".*", "*.*"},
      {"tar.gz", "*.tar.gz"}, {"t t", "*.t t"},  {"  ", "*."},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionPattern(c.typed), c.pattern) << c.typed;
}

}  // namespace
}  // namespace weftline
