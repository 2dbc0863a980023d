#include "folders/path_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/failure.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::TempDir;
using Paths = std::vector<std::string>;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reason of the Failure that `read` throws, with the path it names; "" when none.
template <class Read>
std::string FailureOf(Read read, std::string* path = nullptr) {
  try {
    read();
  } catch (const Failure& failure) {
    if (path) *path = failure.path();
    return failure.reason();
  }
  return "";
}

TEST(PathList, SavedRowsReadBackAsAbsolutePathsInOrderMissingFilesIncluded) {
  TempDir dir;
  const std::string here = dir.File("here.txt");
  const Paths rows = {here, "rel/b.log",        "./c d.txt",   "../up/ü.csv",
                      here, dir / "gone/x.txt", "/abs//double"};
  const std::string text = PathListText(rows, "/work/today");
  EXPECT_EQ(text, here + "\n/work/today/rel/b.log\n/work/today/c d.txt\n/work/up/ü.csv\n" + here +
                      "\n" + dir.Path("gone/x.txt") + "\n/abs//double\n");
  const std::string list = dir / "week.weftlist";
  WritePathListFile(list, text);
  EXPECT_EQ(Contents(list), text);
  // Read from anywhere: every line is absolute, so the list's folder does not matter.
  EXPECT_EQ(ReadPathListFile(list, ListSource::kRegularFile),
            (Paths{here, "/work/today/rel/b.log", "/work/today/c d.txt", "/work/up/ü.csv", here,
                   dir / "gone/x.txt", "/abs//double"}));
}

TEST(PathList, LinesAreReadAsWrittenByHandOrOnAnotherSystem) {
  const struct {
    const char* name;
    std::string bytes;
    Paths paths;
  } cases[] = {
      {"empty lines skipped", "\n/a\n\n\n/b\n\n", {"/a", "/b"}},
      {"no LF after the last", "/a\n/b", {"/a", "/b"}},
      {"CR LF ends", "/a\r\n\r\n/b\r\n", {"/a", "/b"}},
      {"UTF-8 mark at the start", "\xEF\xBB\xBF/a\n", {"/a"}},
      {"relative from the list's folder",
       "x.txt\nsub/y.txt\n../z.txt\n./w.txt\n",
       {"/lists/x.txt", "/lists/sub/y.txt", "/z.txt", "/lists/w.txt"}},
      {"blanks belong to the name", " /a \n", {"/lists/ /a "}},
      {"an empty list", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePathList(c.bytes, "/lists"), c.paths) << c.name;
  }
  // NUL-ended names are bytes of any kind, a line feed included; they are never refused.
  const std::string zero("a\nb\0\xFF.txt\0\0/c\0", 14);
  EXPECT_EQ(ParsePathList(zero, "/l", {'\0'}), (Paths{"/l/a\nb", "/l/\xFF.txt", "/c"}));
  // Without a folder (standard input), relative lines stay as they are.
  EXPECT_EQ(ParsePathList("a\n/b\n", ""), (Paths{"a", "/b"}));
}

TEST(PathList, ARelativeLineIsTakenFromTheFolderOfTheListFileAsNamed) {
  TempDir dir;
  dir.Write("lists/l.weftlist", "a.txt\n../b.txt\n");
  EXPECT_EQ(ReadPathListFile(dir / "lists/l.weftlist", ListSource::kRegularFile),
            (Paths{dir / "lists/a.txt", dir / "b.txt"}));
  // A list named relatively is found, and its lines taken, from the current folder.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.root());
  const Paths from_here = ReadPathListFile("lists/l.weftlist", ListSource::kAnyButFolder);
  std::filesystem::current_path(dir / "lists");
  const Paths in_here = ReadPathListFile("l.weftlist", ListSource::kRegularFile);
  std::filesystem::current_path(before);
  EXPECT_EQ(from_here, (Paths{dir / "lists/a.txt", dir / "b.txt"}));
  EXPECT_EQ(in_here, from_here);
}

TEST(PathList, FilesThatAreNoListAreRefusedNamingTheFileAndTheLine) {
  TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"nul.weftlist", std::string("/a\n/b\0c\n", 8),
       "Not a list of paths: line 2 holds a NUL byte"},
      {"latin1.weftlist", "/a\n/b\n/caf\xE9\n", "Not a list of paths: line 3 is not UTF-8 text"},
      {"utf16.weftlist", std::string("\xFF\xFE/\0a\0", 6),
       "Not a list of paths: line 1 holds a NUL byte"},
      {"cut.weftlist", "/a\xC3", "Not a list of paths: line 1 is not UTF-8 text"},
  };
  for (const auto& c : cases) {
    const std::string list = dir.Write(c.name, c.bytes);
    std::string named;
    EXPECT_EQ(FailureOf([&] { ReadPathListFile(list, ListSource::kRegularFile); }, &named),
              c.reason)
        << c.name;
    EXPECT_EQ(named, list);
    // The command line reads the same file with the same answer.
    EXPECT_EQ(FailureOf([&] { ReadPathListFile(list, ListSource::kAnyButFolder); }), c.reason);
  }
  // Text in another encoding is told apart: the command line points to its NUL-ended form.
  EXPECT_THROW(ReadPathListFile(dir / "latin1.weftlist", ListSource::kAnyButFolder),
               PathListNotText);
}

TEST(PathList, WhatIsNoRegularFileIsRefusedWithoutWaitingOrReadingForEver) {
  TempDir dir;
  const std::string fifo = dir / "pipe.weftlist";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = dir / "big.weftlist";
  {
    // Sparse: its size alone refuses it.
    std::ofstream(big, std::ios::binary).put('/');
    std::filesystem::resize_file(big, kMaxPathListBytes + 1);
  }
  const struct {
    std::string path;
    ListSource source;
    std::string reason;
  } cases[] = {
      {dir.Dir("folder.weftlist"), ListSource::kRegularFile, "Is a directory"},
      {dir / "folder.weftlist", ListSource::kAnyButFolder, "Is a directory"},
      {fifo, ListSource::kRegularFile, "Is a named pipe, not a list file"},
      {"/dev/null", ListSource::kRegularFile, "Is a device, not a list file"},
      {big, ListSource::kRegularFile, "Larger than 64 MiB, far more than a list of paths holds"},
      // A device that never ends stops at the bound.
      {"/dev/zero", ListSource::kAnyButFolder,
       "Larger than 64 MiB, far more than a list of paths holds"},
      {dir / "none.weftlist", ListSource::kRegularFile, "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string named;
    EXPECT_EQ(FailureOf([&] { ReadPathListFile(c.path, c.source); }, &named), c.reason) << c.path;
    EXPECT_EQ(named, c.path);
  }
  // The command line reads a pipe as it comes, as in --files-from <(find ...). What wrote it
  // ran in the current folder, which its relative lines are taken from: a pipe's own folder
  // (/dev/fd for <(...)) says nothing of them.
  std::thread writer([&] { std::ofstream(fifo) << "x\n/y\n"; });
  const Paths piped = ReadPathListFile(fifo, ListSource::kAnyButFolder);
  writer.join();
  EXPECT_EQ(piped, (Paths{std::filesystem::current_path() / "x", "/y"}));
}

TEST(PathList, ARowThatCannotBeOneLineRefusesTheSaveNamingTheRow) {
  const struct {
    Paths rows;
    std::size_t row;
  } cases[] = {
      {{"/a", "/b", "/c\nd"}, 3},
      {{"/a\n"}, 1},
      {{"/a", "/b\r"}, 2},
  };
  for (const auto& c : cases) {
    try {
      PathListText(c.rows, "/");
      ADD_FAILURE() << "saved: " << c.rows.back();
    } catch (const RowNotStorable& refused) {
      EXPECT_EQ(refused.row(), c.row);
    }
  }
  // A CR inside a name reads back as it is.
  EXPECT_EQ(ParsePathList(PathListText({"/a\rb"}, "/"), "/"), Paths{"/a\rb"});
}

TEST(PathList, SavingReplacesTheListAsAWholeKeepingItsLinkAndPermissions) {
  TempDir dir;
  const std::string real = dir.Write("shared/real.weftlist", "/old\n");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  const std::string link = dir / "mine.weftlist";
  std::filesystem::create_symlink(real, link);
  WritePathListFile(link, "/new\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Contents(real), "/new\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No draft is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "shared"),
                          std::filesystem::directory_iterator()),
            1);
  // What cannot hold a list is refused, and nothing is left behind.
  std::string named;
  EXPECT_EQ(FailureOf([&] { WritePathListFile(dir.Dir("box.weftlist"), "/x\n"); }, &named),
            "Is a directory");
  EXPECT_EQ(named, dir / "box.weftlist");
  EXPECT_EQ(FailureOf([&] { WritePathListFile(dir / "no/such/l.weftlist", "/x\n"); }),
            "No such file or directory");
}

TEST(PathList, NamesAndPaths) {
  const struct {
    const char* typed;
    const char* saved;
  } names[] = {
      {"/h/week", "/h/week.weftlist"},
      {"/h/week.weftlist", "/h/week.weftlist"},
      {"/h/week.txt", "/h/week.txt"},
      {"/h/.hidden", "/h/.hidden.weftlist"},
      {"/h/v1.2/week", "/h/v1.2/week.weftlist"},
      {"/h/week.", "/h/week.weftlist"},
  };
  for (const auto& n : names) EXPECT_EQ(WithPathListExtension(n.typed), n.saved) << n.typed;
  EXPECT_TRUE(HasPathListExtension("/h/a.weftlist"));
  EXPECT_FALSE(HasPathListExtension("/h/a.weftlist.txt"));
  EXPECT_FALSE(HasPathListExtension("/h/a.WEFTLIST2"));
}

}  // namespace
}  // namespace weftline
