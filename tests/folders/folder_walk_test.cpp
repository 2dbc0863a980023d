#include "folders/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/failure.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::TempDir;
using testing::TestPump;
using testing::TestReports;

// Keeps what a walk tells, one line each: "link PATH | FOLDER".
class RecordedNotes : public WalkNotes {
 public:
  void LinkLeftOut(std::string_view path, std::string_view folder) override {
    lines.push_back("link " + std::string(path) + " | " + std::string(folder));
  }
  void NameLeftOut(std::string_view path, std::string_view folder) override {
    lines.push_back("name " + std::string(path) + " | " + std::string(folder));
  }
  std::vector<std::string> lines;
};

struct WalkResult {
  FolderList folders;
  std::vector<std::string> reports;
  int yields = 0;
  std::vector<std::string> notes;
};

WalkResult WalkFrom(const std::string& start, TestPump& pump) {
  WalkResult result;
  TestReports reports;
  RecordedNotes notes;
  result.folders = {start};
  AddSubFolders(result.folders, true, pump, reports, &notes);
  result.reports = reports.reports;
  result.yields = pump.calls;
  result.notes = notes.lines;
  return result;
}

WalkResult WalkFrom(const std::string& start) {
  TestPump pump;
  return WalkFrom(start, pump);
}

// The entries below `root` as paths relative to it ("" for the root, "A/A1/" for a folder).
std::vector<std::string> Relative(const FolderList& folders, const std::string& root) {
  std::vector<std::string> out;
  for (const std::string& f : folders) {
    EXPECT_TRUE(f.starts_with(root + "/")) << f;
    out.push_back(f.substr(std::min(f.size(), root.size() + 1)));
  }
  return out;
}

std::size_t Depth(const std::string& relative) {
  return static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/'));
}

std::string Parent(const std::string& relative) {
  const auto slash = relative.rfind('/', relative.size() - 2);
  return slash == std::string::npos ? "" : relative.substr(0, slash + 1);
}

// Checks that `relative` starts with the root, holds exactly `expected`, and runs level by
// level with each level in the order of its parents, whatever order each folder lists in.
void ExpectBreadthFirst(const std::vector<std::string>& relative,
                        const std::set<std::string>& expected) {
  ASSERT_FALSE(relative.empty());
  EXPECT_EQ(relative.front(), "");
  EXPECT_EQ(std::set<std::string>(relative.begin() + 1, relative.end()), expected);
  EXPECT_EQ(relative.size(), expected.size() + 1) << "duplicates";
  auto position = [&](const std::string& r) {
    return std::find(relative.begin(), relative.end(), r) - relative.begin();
  };
  for (std::size_t i = 2; i < relative.size(); ++i) {
    const std::string& a = relative[i - 1];
    const std::string& b = relative[i];
    EXPECT_LE(Depth(a), Depth(b)) << a << " before " << b;
    if (Depth(a) == Depth(b)) {
      EXPECT_LE(position(Parent(a)), position(Parent(b))) << a << ", " << b;
    }
  }
}

TEST(FoldersWalk, LevelByLevel) {
  TempDir tree;
  for (const char* d : {"R/A/A1/X", "R/A/A2", "R/B/B1"}) tree.Dir(d);
  tree.File("R/A/file.txt");
  const std::string root = tree.Path("R");
  const WalkResult walk = WalkFrom(root + "/");
  ExpectBreadthFirst(Relative(walk.folders, root),
                     {"A/", "B/", "A/A1/", "A/A2/", "B/B1/", "A/A1/X/"});
  // The last level comes last.
  EXPECT_EQ(walk.folders.back(), root + "/A/A1/X/");
  EXPECT_TRUE(walk.reports.empty());
}

TEST(FoldersWalk, EachFoldersSubFoldersInNaturalOrder) {
  TempDir tree;
  // Made in an order of their own, so the directory's order shows through if nothing sorts.
  for (const char* d : {"R/vol10/part10", "R/b", "R/Vol2/part2", "R/vol1/Part10", "R/vol1/part9",
                        "R/A", "R/Vol2/part1"}) {
    tree.Dir(d);
  }
  const std::string root = tree.Path("R");
  EXPECT_EQ(
      Relative(WalkFrom(root + "/").folders, root),
      (std::vector<std::string>{"", "A/", "b/", "vol1/", "Vol2/", "vol10/", "vol1/part9/",
                                "vol1/Part10/", "Vol2/part1/", "Vol2/part2/", "vol10/part10/"}));
}

TEST(FoldersWalk, YieldsAtEachStatedPoint) {
  TempDir tree;
  for (const char* d : {"R/A/A1/X", "R/A/A2", "R/B/B1"}) tree.Dir(d);
  // Entered folders (7), sub-folder names read (6), and every collected folder accepted on its
  // way back up: X once, A1 A2 B1 X at level one, all six at the top (11).
  EXPECT_EQ(WalkFrom(tree.Path("R/")).yields, 24);
}

TEST(FoldersWalk, WithoutRecursionOneLevel) {
  TempDir tree;
  tree.Dir("R/A/A1");
  TestPump pump;
  TestReports reports;
  FolderList folders{tree.Path("R/")};
  AddSubFolders(folders, false, pump, reports);
  EXPECT_EQ(folders, (FolderList{tree.Path("R/"), tree.Path("R/A/")}));
}

TEST(FoldersWalk, NoSubFoldersLeavesTheListAlone) {
  TempDir tree;
  tree.Dir("R");
  tree.File("R/a.txt");
  EXPECT_EQ(WalkFrom(tree.Path("R/")).folders, FolderList{tree.Path("R/")});
}

TEST(FoldersWalk, StartingEntriesStayInOrder) {
  TempDir tree;
  tree.Dir("P/P1");
  tree.Dir("Q/Q1");
  TestPump pump;
  TestReports reports;
  FolderList folders{tree.Path("P/"), tree.Path("Q/"), tree.Path("missing/")};
  AddSubFolders(folders, true, pump, reports);
  // A starting entry that is no folder is skipped, not removed.
  EXPECT_EQ(folders, (FolderList{tree.Path("P/"), tree.Path("Q/"), tree.Path("missing/"),
                                 tree.Path("P/P1/"), tree.Path("Q/Q1/")}));
}

TEST(FoldersWalk, EveryNameIsWalked) {
  // Question marks, controls, C1 codes and bytes that are not UTF-8 are characters of a name
  // like any other here.
  TempDir tree;
  const std::vector<std::string> names = {"ctl\x01", "c1\xC2\x85", "what?",
                                          "bad\xFF", "del\x7F",    "caf\xC3\xA9"};
  for (const auto& name : names) tree.Dir("R/" + name + "/below");
  const std::string root = tree.Path("R");
  const WalkResult walk = WalkFrom(root + "/");
  std::set<std::string> expected;
  for (const auto& name : names) {
    expected.insert(name + "/");
    expected.insert(name + "/below/");
  }
  ExpectBreadthFirst(Relative(walk.folders, root), expected);
  EXPECT_TRUE(walk.notes.empty());
}

TEST(FoldersWalk, HiddenFoldersAreWalked) {
  TempDir tree;
  tree.Dir("R/.config/deep");
  const std::string root = tree.Path("R");
  ExpectBreadthFirst(Relative(WalkFrom(root + "/").folders, root), {".config/", ".config/deep/"});
}

TEST(FoldersWalk, LongPathsAreWalked) {
  // Each level adds 101 characters, to well past 260: every level is walked to the bottom.
  TempDir tree;
  const std::string name(100, 'n');
  const std::string root = tree.Path("R");
  std::string relative;
  std::vector<std::string> levels;
  while (root.size() + 1 + relative.size() < 600) {
    relative += name + "/";
    levels.push_back(relative);
  }
  tree.Dir("R/" + relative);
  const WalkResult walk = WalkFrom(root + "/");
  const std::vector<std::string> got = Relative(walk.folders, root);
  EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), levels);
}

TEST(FoldersWalk, LinkToAnAncestorDoesNotLoop) {
  // One link per case: a walk that follows it would still end at the length limit, and fail
  // here instead of running for ages.
  const struct {
    const char* link;
    bool absolute;
    const char* target;
  } cases[] = {
      {"R/A/up", false, ".."},
      {"R/A/B/top", true, "R"},
      {"R/self", false, "."},
  };
  for (const auto& c : cases) {
    TempDir tree;
    tree.Dir("R/A/B");
    const std::string target = c.absolute ? tree.Path(c.target) : std::string(c.target);
    ASSERT_EQ(::symlink(target.c_str(), tree.Path(c.link).c_str()), 0);
    const std::string root = tree.Path("R");
    const WalkResult walk = WalkFrom(root + "/");
    ExpectBreadthFirst(Relative(walk.folders, root), {"A/", "A/B/"});
    EXPECT_TRUE(walk.reports.empty()) << c.link;
    // Inside the folder walked: nothing was left out.
    EXPECT_TRUE(walk.notes.empty()) << c.link;
  }
}

TEST(FoldersWalk, AFolderReachedAgainThroughALinkIsLeftOut) {
  // R holds A and B, B holds B1. Each case adds one link inside R; the first path to a folder
  // in walk order is the one listed.
  const struct {
    const char* link;
    const char* target;
    std::set<std::string> folders;
  } cases[] = {
      // B is reached one level up, before the link.
      {"R/A/toB", "../B", {"A/", "B/", "B/B1/"}},
      // On the same level, A's link comes before B's own B1.
      {"R/A/toB1", "../B/B1", {"A/", "B/", "A/toB1/"}},
      // Out of R and back in: the target is what counts, not the way there.
      {"R/A/round", "../../R/B/B1", {"A/", "B/", "A/round/"}},
  };
  for (const auto& c : cases) {
    TempDir tree;
    for (const char* d : {"R/A", "R/B/B1"}) tree.Dir(d);
    ASSERT_EQ(::symlink(c.target, tree.Path(c.link).c_str()), 0);
    const std::string root = tree.Path("R");
    const WalkResult walk = WalkFrom(root + "/");
    ExpectBreadthFirst(Relative(walk.folders, root), c.folders);
    EXPECT_TRUE(walk.reports.empty()) << c.link;
    EXPECT_TRUE(walk.notes.empty()) << c.link;
  }
}

TEST(FoldersWalk, NeverLeavesTheFolderItStartedFrom) {
  // R holds A; O lies beside R, and the system's folders far outside. Each link leads out of
  // R: it is left out, with nothing below it, and told once.
  const struct {
    const char* link;
    std::string target;  // "@" stands for the temporary folder
  } cases[] = {
      {"R/A/out", "../../O"}, {"R/A/up", "../.."},   {"R/sideways", "../R2"},
      {"R/me", "/proc/self"}, {"R/devices", "/dev"}, {"R/absolute", "@/O"},
  };
  for (const auto& c : cases) {
    TempDir tree;
    for (const char* d : {"R/A", "O/O1", "R2/x"}) tree.Dir(d);
    std::string target = c.target;
    if (target.starts_with('@')) target = tree.root() + target.substr(1);
    ASSERT_EQ(::symlink(target.c_str(), tree.Path(c.link).c_str()), 0);
    const std::string root = tree.Path("R");
    const WalkResult walk = WalkFrom(root + "/");
    ExpectBreadthFirst(Relative(walk.folders, root), {"A/"});
    EXPECT_EQ(walk.notes, std::vector<std::string>{"link " + tree.Path(c.link) + " | " + root})
        << c.link;
    EXPECT_TRUE(walk.reports.empty()) << c.link;
  }
}

TEST(FoldersWalk, AStartingFolderThatIsALinkIsWalkedInsideItsTarget) {
  // L is a link to R; R's own links are judged by where R lies, whatever the path to it.
  TempDir tree;
  tree.Dir("R/A");
  tree.Dir("O");
  ASSERT_EQ(::symlink("R", tree.Path("L").c_str()), 0);
  ASSERT_EQ(::symlink("../A", tree.Path("R/A/again").c_str()), 0);  // inside, reached before
  ASSERT_EQ(::symlink("A", tree.Path("R/inside").c_str()), 0);      // inside, reached before
  ASSERT_EQ(::symlink("../O", tree.Path("R/outside").c_str()), 0);
  const std::string start = tree.Path("L");
  const WalkResult walk = WalkFrom(start + "/");
  EXPECT_EQ(walk.folders, (FolderList{start + "/", start + "/A/"}));
  EXPECT_EQ(walk.notes, std::vector<std::string>{"link " + start + "/outside | " + start});
}

TEST(FoldersWalk, LinksThatFanOutWalkEachFolderOnce) {
  // S holds F0 and, 30 levels down, F1 to F19; each F holds two links to the next: the links
  // reach every F long before its own path does, and 2^19 paths lead to F19. A walk that
  // followed them all would not end in any reasonable time. Each folder is walked once, where
  // the walk first reaches it.
  TempDir tree;
  constexpr int kFolders = 20;
  constexpr int kDepth = 30;
  std::string deep = "S";
  for (int i = 0; i < kDepth; ++i) deep += "/d";
  const auto folder = [&](int i) {
    return i == 0 ? tree.Path("S/F0") : tree.Path(deep + "/F" + std::to_string(i));
  };
  for (int i = 0; i < kFolders; ++i) std::filesystem::create_directories(folder(i));
  for (int i = 0; i + 1 < kFolders; ++i) {
    for (const char* name : {"a", "b"})
      ASSERT_EQ(::symlink(folder(i + 1).c_str(), (folder(i) + "/" + name).c_str()), 0);
  }
  const WalkResult walk = WalkFrom(tree.Path("S/"));
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& f : walk.folders) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    EXPECT_TRUE(seen.insert({st.st_dev, st.st_ino}).second) << "walked twice: " << f;
  }
  EXPECT_EQ(walk.folders.size(), static_cast<std::size_t>(1 + kDepth + kFolders));
  // F1 comes through F0's first link.
  EXPECT_NE(std::find(walk.folders.begin(), walk.folders.end(), tree.Path("S/F0/a/")),
            walk.folders.end());
  EXPECT_TRUE(walk.reports.empty());
  EXPECT_TRUE(walk.notes.empty());
}

TEST(FoldersWalk, LinksToFilesAndNowhereAreNoFolders) {
  TempDir tree;
  tree.Dir("R/A");
  tree.File("R/f.txt");
  ::symlink("f.txt", tree.Path("R/filelink").c_str());
  ::symlink("nowhere", tree.Path("R/dangling").c_str());
  const std::string root = tree.Path("R");
  const WalkResult walk = WalkFrom(root + "/");
  ExpectBreadthFirst(Relative(walk.folders, root), {"A/"});
  EXPECT_TRUE(walk.reports.empty());
}

TEST(FoldersWalk, UnreadableFoldersAreRemovedSilently) {
  TempDir tree;
  for (const char* d : {"R/A/A1", "R/B/B1", "R/C/C1", "S/S1"}) tree.Dir(d);
  for (const char* d : {"", "R", "R/A", "R/A/A1", "R/B/B1", "R/C/C1", "S", "S/S1"}) {
    ::chmod(tree.Path(d).c_str(), 0755);
  }
  // Two shut folders at one level, and a shut starting folder.
  ::chmod(tree.Path("R/B").c_str(), 0);
  ::chmod(tree.Path("R/C").c_str(), 0);
  ::chmod(tree.Path("S").c_str(), 0);
  const std::string root = tree.Path("R");
  const auto result = testing::RunUnprivileged([&] {
    TestPump pump;
    TestReports reports;
    FolderList folders{root + "/", tree.Path("S/")};
    AddSubFolders(folders, true, pump, reports);
    std::string text = ::access(root.c_str(), R_OK | X_OK) == 0 ? "" : "unreachable\n";
    text += std::to_string(reports.reports.size()) + "\n";
    for (const auto& f : folders) text += f + "\n";
    return text;
  });
  if (!result) GTEST_SKIP() << "cannot run as an unprivileged user here";
  if (result->starts_with("unreachable")) {
    GTEST_SKIP() << "the temporary folder is closed to the unprivileged user";
  }
  EXPECT_EQ(*result, "0\n" + root + "/\n" + root + "/A/\n" + root + "/A/A1/\n");
}

TEST(FoldersWalk, FolderReplacedDuringTheWalkIsRemovedSilently) {
  TempDir tree;
  tree.Dir("R/A/A1");
  const std::string root = tree.Path("R");
  TestPump pump;
  // Yields: R entered, the name A read, then A entered: there A turns into a file before it
  // is listed.
  pump.on_events = [&] {
    if (pump.calls == 3) {
      std::filesystem::remove_all(tree.Path("R/A"));
      tree.File("R/A");
    }
  };
  const WalkResult walk = WalkFrom(root + "/", pump);
  EXPECT_EQ(walk.folders, FolderList{root + "/"});
  EXPECT_TRUE(walk.reports.empty());
}

TEST(FoldersWalk, FolderDeletedDuringTheWalkIsLeftOut) {
  TempDir tree;
  for (const char* d : {"R/A/A1", "R/B/B1"}) tree.Dir(d);
  const std::string root = tree.Path("R");
  TestPump pump;
  // At the first yield, before any sub-folder has been entered.
  pump.on_events = [&] {
    if (pump.calls == 1) std::filesystem::remove_all(tree.Path("R/A"));
  };
  const WalkResult walk = WalkFrom(root + "/", pump);
  ExpectBreadthFirst(Relative(walk.folders, root), {"B/", "B/B1/"});
  EXPECT_TRUE(walk.reports.empty());
}

TEST(FoldersWalk, OtherFailuresAreReportedAndTheWalkGoesOn) {
  TempDir tree;
  tree.Dir("R/A/A1");
  const std::string root = tree.Path("R");
  TestPump pump;
  // The first yield, as R is entered, fails: reported under its statement, and R is still
  // listed and walked.
  pump.on_events = [&] {
    if (pump.calls == 1) throw Failure("Out of luck");
  };
  const WalkResult walk = WalkFrom(root + "/", pump);
  EXPECT_EQ(walk.folders, (FolderList{root + "/", root + "/A/", root + "/A/A1/"}));
  ASSERT_EQ(walk.reports.size(), 1u);
  EXPECT_TRUE(walk.reports[0].starts_with(
      "Out of luck\r\n"
      "in Corvelle2021/08/31.AddFolder.GetSubDirectories2016 at line 106\r\r"))
      << walk.reports[0];
}

}  // namespace
}  // namespace weftline
