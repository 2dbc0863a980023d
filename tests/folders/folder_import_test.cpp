#include "folders/folder_import.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/blocking_calls.h"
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

// The names of the entries of watched folders that were opened (folders themselves aside),
// as the kernel reports them at each open: no timing involved.
class OpenWatch {
 public:
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watch(const std::string& folder) {
    return fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN) >= 0;
  }
  // The opened names since the last call, in order.
  std::vector<std::string> Opened() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[16384];
    ssize_t n = 0;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0 && (event->mask & IN_ISDIR) == 0) names.emplace_back(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_;
};

// A child process that writes "kept\n" into a FIFO and ends: until a reader comes, it waits in
// its open of the FIFO.
class BlockedWriter {
 public:
  explicit BlockedWriter(const std::string& fifo) : pid_(::fork()) {
    if (pid_ == 0) {
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      ::_exit(fd >= 0 && ::write(fd, "kept\n", 5) == 5 ? 0 : 1);
    }
  }
  ~BlockedWriter() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // Until the child sleeps in its open of the FIFO; false when it never got there.
  bool AwaitBlocked() const { return testing::AwaitSleepIn(pid_, SYS_openat); }
  // Reads the FIFO to its end as a reader would, and returns what arrived. The child counts as
  // the FIFO's writer from the moment it began its open, so an empty read means it has gone.
  std::string ReadAll(const std::string& fifo) {
    std::string got;
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return "(cannot open)";
    const auto limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(testing::kProcessWaitLimit);
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) break;
      char buffer[64];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got;
  }
  bool Exited() {
    if (reaped_) return true;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }
  bool EndedWell() {
    if (!reaped_ && ::waitpid(pid_, &status_, 0) == pid_) reaped_ = true;
    return reaped_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
  int status_ = 0;
};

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

TEST(FoldersImport, BetweenYieldsRowsComeInOrderAndBeforeAnyFailureIsPassedOn) {
  // A pump whose interval never runs out: the rows found between yields are handed over
  // together, which must keep their order and have every earlier row on the list when a
  // failure is passed on.
  struct PatientPump : TestPump {
    std::chrono::nanoseconds YieldInterval() const override { return std::chrono::hours(1); }
  };
  TempDir tree;
  for (const char* name : {"P/a.txt", "P/b2.txt", "P/b10.txt", "Q/c.txt", "Q/d.txt"}) {
    tree.File(name);
  }
  TestRows rows;
  PatientPump pump;
  std::vector<std::size_t> rows_at_failure;
  ImportFolderFiles({tree.Path("P/"), tree.Path("gone/"), tree.Path("Q/"), tree.Path("gone/")},
                    "*.txt", rows, pump,
                    [&](std::string_view) { rows_at_failure.push_back(rows.rows.size()); });
  EXPECT_EQ(rows.rows, (Rows{tree.Path("P/a.txt"), tree.Path("P/b2.txt"), tree.Path("P/b10.txt"),
                             tree.Path("Q/c.txt"), tree.Path("Q/d.txt")}));
  EXPECT_EQ(rows_at_failure, (std::vector<std::size_t>{3, 5}));
  EXPECT_EQ(pump.calls, 0);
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
      {"txt", "*.txt"},
      {".txt", "*.txt"},
      {"txt ", "*.txt"},
      {" .txt\t", "*.txt"},
      {". txt", "*.txt"},
      {"TXT", "*.TXT"},
      {"*", "*.*"},
      {".*", "*.*"},
      {"tar.gz", "*.tar.gz"},
      {"t t", "*.t t"},
      {"  ", "*."},
      // Typed as file dialogs spell a type: the pattern already.
      {"*.txt", "*.txt"},
      {" *.TXT ", "*.TXT"},
      {"*.*", "*.*"},
      {"*.tar.gz", "*.tar.gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionPattern(c.typed), c.pattern) << c.typed;
}

TEST(FoldersAddAll, NothingIsOpenedAndAWriterOnAFifoStaysBlocked) {
  TempDir tree;
  tree.File("R/a.txt");
  tree.File("R/sub/b.txt");
  const std::string fifo = tree.Path("R/sub/pipe.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A link to a regular file is a file; links to a device or a FIFO are not.
  ASSERT_EQ(::symlink("../a.txt", tree.Path("R/sub/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", tree.Path("R/sub/null.txt").c_str()), 0);
  ASSERT_EQ(::symlink("pipe.txt", tree.Path("R/sub/pipelink.txt").c_str()), 0);
  // A device node of its own where the system allows making one.
  const bool device =
      ::mknod(tree.Path("R/sub/dev.txt").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;

  BlockedWriter writer(fifo);
  ASSERT_TRUE(writer.started());
  ASSERT_TRUE(writer.AwaitBlocked());
  OpenWatch watch;
  ASSERT_TRUE(watch.Watch(tree.Path("R")));
  ASSERT_TRUE(watch.Watch(tree.Path("R/sub")));

  TestRows rows;
  TestPump pump;
  TestReports reports;
  DropPaths({tree.Path("R")}, ExtensionPattern("txt"), rows, pump, reports);
  EXPECT_EQ(rows.rows,
            (Rows{tree.Path("R/a.txt"), tree.Path("R/sub/b.txt"), tree.Path("R/sub/link.txt")}));
  EXPECT_TRUE(reports.reports.empty());
  // The files are checked without being opened: the FIFO and the device never, and no regular
  // file either (a walk that opens each file costs three times the system calls).
  EXPECT_EQ(watch.Opened(), std::vector<std::string>{})
      << (device ? "with" : "without") << " a device node";

  // No reader was left behind, and the writer still waits with its message.
  errno = 0;
  EXPECT_EQ(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK), -1);
  EXPECT_EQ(errno, ENXIO);
  EXPECT_FALSE(writer.Exited()) << "the walk released the writer";
  EXPECT_EQ(writer.ReadAll(fifo), "kept\n");
  EXPECT_TRUE(writer.EndedWell());
}

TEST(FoldersAddAll, LinksThatFanOutAddEachFileOnce) {
  // F0 to F19 in S, each with one file and two links to the next: each folder is walked once,
  // so each file is added once.
  TempDir tree;
  constexpr int kFolders = 20;
  for (int i = 0; i < kFolders; ++i) tree.File("S/F" + std::to_string(i) + "/f.txt");
  for (int i = 0; i + 1 < kFolders; ++i) {
    const std::string next = "../F" + std::to_string(i + 1);
    for (const char* name : {"a", "b"}) {
      ASSERT_EQ(::symlink(next.c_str(), tree.Path("S/F" + std::to_string(i) + "/" + name).c_str()),
                0);
    }
  }
  TestRows rows;
  TestPump pump;
  TestReports reports;
  DropPaths({tree.Path("S")}, ExtensionPattern("txt"), rows, pump, reports);
  EXPECT_EQ(rows.rows.size(), static_cast<std::size_t>(kFolders));
  EXPECT_EQ(std::set<std::string>(rows.rows.begin(), rows.rows.end()).size(), rows.rows.size());
  EXPECT_TRUE(reports.reports.empty());
}

// Notes that keep what they are told, one line each: "link PATH | FOLDER" or "name PATH |
// FOLDER"; names must be text when `text_only`.
class RecordedNotes : public WalkNotes {
 public:
  explicit RecordedNotes(bool text_only) : text_only_(text_only) {}
  bool NamesMustBeText() const override { return text_only_; }
  void LinkLeftOut(std::string_view path, std::string_view folder) override {
    lines.push_back("link " + std::string(path) + " | " + std::string(folder));
  }
  void NameLeftOut(std::string_view path, std::string_view folder) override {
    lines.push_back("name " + std::string(path) + " | " + std::string(folder));
  }
  std::vector<std::string> lines;

 private:
  bool text_only_;
};

TEST(FoldersDrop, AWalkTakesNoFileThroughALinkLeadingOutOfTheFolder) {
  // R/sub holds links to files; "secret" lies beside R, "R2/x.txt" in a folder whose name
  // starts like R's. Only links whose target lies in R are taken, however they get there.
  TempDir tree;
  tree.Write("R/a.txt", "a");
  tree.Write("R/sub/b.txt", "b");
  tree.Write("secret.txt", "key");
  tree.Write("R2/x.txt", "x");
  const struct {
    const char* link;
    std::string target;  // "@" stands for the temporary folder
    bool taken;
  } links[] = {
      {"R/sub/in.txt", "../a.txt", true},
      {"R/sub/round.txt", "../../R/a.txt", true},
      {"R/sub/absolute_in.txt", "@/R/sub/b.txt", true},
      {"R/sub/out.txt", "../../secret.txt", false},
      {"R/sub/absolute_out.txt", "@/secret.txt", false},
      {"R/sub/prefix.txt", "../../R2/x.txt", false},
      {"R/sub/system.txt", "/etc/passwd", false},
      {"R/sub/chain.txt", "out.txt", false},  // a link to a link that leads out
  };
  Rows expected_rows = {tree.Path("R/a.txt")};
  std::vector<std::string> expected_notes;
  for (const auto& l : links) {
    std::string target = l.target;
    if (target.starts_with('@')) target = tree.root() + target.substr(1);
    ASSERT_EQ(::symlink(target.c_str(), tree.Path(l.link).c_str()), 0) << l.link;
  }
  // The folder's files in natural name order; the notes in the order the listing meets them.
  for (const char* name : {"absolute_in.txt", "absolute_out.txt", "b.txt", "chain.txt", "in.txt",
                           "out.txt", "prefix.txt", "round.txt", "system.txt"}) {
    const std::string path = tree.Path(std::string("R/sub/") + name);
    const bool taken = std::string(name) == "b.txt" ||
                       std::any_of(std::begin(links), std::end(links), [&](const auto& l) {
                         return tree.Path(l.link) == path && l.taken;
                       });
    if (taken) {
      expected_rows.push_back(path);
    } else {
      expected_notes.push_back("link " + path + " | " + tree.Path("R"));
    }
  }
  TestRows rows;
  TestPump pump;
  TestReports reports;
  RecordedNotes notes(false);
  DropPaths({tree.Path("R")}, "*.txt", rows, pump, reports, {}, &notes);
  EXPECT_EQ(rows.rows, expected_rows);
  EXPECT_EQ(Sorted(notes.lines), Sorted(expected_notes));
  EXPECT_TRUE(reports.reports.empty());
  // Without notes, the same files are left out silently.
  TestRows quiet;
  DropPaths({tree.Path("R")}, "*.txt", quiet, pump, reports);
  EXPECT_EQ(quiet.rows, expected_rows);
}

TEST(FoldersDrop, NamesThatAreNoTextAreLeftOutOnlyWhereNamesMustBeText) {
  TempDir tree;
  tree.Write("R/ok \x07?.txt", "1");  // a control and "?" are text
  tree.Write("R/bad\xFF.txt", "2");
  tree.Write("R/sub\xE9/inner.txt", "3");  // below a folder whose name is no text
  tree.Write("R/sub/caf\xC3\xA9.txt", "4");
  const std::string r = tree.Path("R");
  for (bool text_only : {true, false}) {
    TestRows rows;
    TestPump pump;
    TestReports reports;
    RecordedNotes notes(text_only);
    // The folder, and one such file named on its own.
    DropPaths({r, r + "/bad\xFF.txt"}, "*.txt", rows, pump, reports, {}, &notes);
    if (text_only) {
      EXPECT_EQ(rows.rows, (Rows{r + "/ok \x07?.txt", r + "/sub/caf\xC3\xA9.txt"}));
      EXPECT_EQ(notes.lines, (std::vector<std::string>{"name " + r + "/bad\xFF.txt | " + r,
                                                       "name " + r + "/sub\xE9/inner.txt | " + r,
                                                       "name " + r + "/bad\xFF.txt | " + r}));
    } else {
      EXPECT_EQ(rows.rows,
                (Rows{r + "/bad\xFF.txt", r + "/ok \x07?.txt", r + "/sub/caf\xC3\xA9.txt",
                      r + "/sub\xE9/inner.txt", r + "/bad\xFF.txt"}));
      EXPECT_TRUE(notes.lines.empty());
    }
  }
}

TEST(FoldersImportNotes, OneLineForTheStatusLine) {
  const struct {
    int names, links;
    const char* folder;
    std::string text;
  } cases[] = {
      {0, 0, "/d", ""},
      {2, 0, "/d", "Left out 2 files whose names are not UTF-8 under /d"},
      {1, 0, "/d", "Left out 1 file whose name is not UTF-8 under /d"},
      {0, 1, "/d", "Left out 1 link that leads outside /d"},
      {3, 2, "/d",
       "Left out 3 files whose names are not UTF-8 under /d; left out 2 links that lead outside "
       "/d"},
  };
  for (const auto& c : cases) {
    ImportNoteCounter counter;
    for (int i = 0; i < c.names; ++i) counter.NameLeftOut("/d/x", c.folder);
    for (int i = 0; i < c.links; ++i) counter.LinkLeftOut("/d/l", c.folder);
    EXPECT_EQ(counter.Text(), c.text);
    EXPECT_TRUE(counter.NamesMustBeText());
  }
  // Several folders dropped at once: each says its own, in the order met.
  ImportNoteCounter two;
  two.LinkLeftOut("/b/l", "/b");
  two.NameLeftOut("/a/x", "/a");
  two.LinkLeftOut("/b/m", "/b");
  EXPECT_EQ(two.Text(),
            "Left out 2 links that lead outside /b; left out 1 file whose name is not UTF-8 under "
            "/a");
}

}  // namespace
}  // namespace weftline
