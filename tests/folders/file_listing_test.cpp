/*
 * Tests for the folder listing helpers: name matching against wildcard patterns, folder listing,
 * and the check on whether a file can be opened. ListFilesInFolder returns a vector whose first
 * entry is an empty string, followed by the matching regular files (and links to them) in natural
 * order. It throws Failure, carrying the system's error text, when the folder cannot be read, and
 * it calls an optional Pacer for each entry. CanOpenFile accepts only regular files that the
 * caller may read, and never opens a FIFO or device; kernel inotify open events and runs as an
 * unprivileged user check this from outside.
 */
#include "folders/file_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/failure.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::TempDir;

// The listed names after index 0, sorted, since the directory's own order is not fixed.
std::vector<std::string> SortedNames(std::vector<std::string> listed) {
  EXPECT_FALSE(listed.empty());
  EXPECT_EQ(listed.front(), "");
  // Drops the leading empty entry and sorts the rest, so {"", "b", "a"} compares as {"a", "b"}.
  listed.erase(listed.begin());
  std::sort(listed.begin(), listed.end());
  return listed;
}

// Case is ignored on both sides, '*' may match nothing (".txt"), "*.*" also takes names with no
// dot ("readme"), and '*' or '?' inside a name is matched like any other character.
TEST(FoldersPattern, Wildcards) {
  const struct {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"a.txt", "*.txt", true},
      {"A.TXT", "*.txt", true},
      {"a.txt", "*.TXT", true},
      {"a.Txt", "*.tXT", true},
      {"readme", "*.*", true},
      {"readme", "*", true},
      {".txt", "*.txt", true},
      {"a.txt.bak", "*.txt", false},
      {"a.text", "*.txt", false},
      {"a.txt", "?.txt", true},
      {"ab.txt", "?.txt", false},
      {"\xC3\xA9.txt", "?.txt", true},
      {"\xC3\x89.TXT", "\xC3\x89.txt", true},
      {"notes", "n*t*s", true},
      {"notes", "n*x*s", false},
      {"a.txt", "a.txt", true},
      {"*x", "*", true},
      {"*x", "*x", true},
      {"*.txt", "*.txt", true},
      {"a*b", "a*", true},
      {"ab", "a*b", true},
      {"*", "?", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " / " << c.pattern;
  }
}

// The second NamePattern argument lets one trailing compression suffix, in any case, follow the
// pattern's match. For example, "app.log.gz" against "*.log" fails plainly but passes with it. Two
// suffixes, ".zip", or a rotation number like ".1" never pass.
TEST(FoldersPattern, ACompressionSuffixIsLeftAsideOnlyWhenAskedFor) {
  const struct {
    const char* name;
    const char* pattern;
    bool plain;
    bool compressed_too;
  } cases[] = {
      {"app.log", "*.log", true, true},         {"app.log.gz", "*.log", false, true},
      {"app.LOG.Gz", "*.log", false, true},     {"db.log.bz2", "*.log", false, true},
      {"db.log.xz", "*.log", false, true},      {"db.log.zst", "*.log", false, true},
      {"app.log.1", "*.log", false, false},     {"app.log.1.gz", "*.log", false, false},
      {"app.log.gz.gz", "*.log", false, false},  // one suffix only
      {"app.log.gz", "*.gz", true, true},       {"x.gz", "*.txt", false, false},
      {"app.log.zip", "*.log", false, false},   {"app.log.gz", "*.*", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesNamePattern(c.name, NamePattern(c.pattern)), c.plain) << c.name;
    EXPECT_EQ(MatchesNamePattern(c.name, NamePattern(c.pattern, true)), c.compressed_too) << c.name;
  }
}

TEST(FoldersListing, ListsMatchingFilesOnly) {
  TempDir tree;
  for (const char* name : {"a.txt", "B.TXT", "readme", ".hidden.txt", "~lock.txt", "c.log"}) {
    tree.File(name);
  }
  // A folder, FIFO and link to a folder whose names end in ".txt" must all stay out of every
  // listing, while a link to a regular file is listed.
  tree.Dir("folder.txt");
  ::mkfifo(tree.Path("pipe.txt").c_str(), 0644);
  ::symlink("a.txt", tree.Path("link.txt").c_str());
  ::symlink("folder.txt", tree.Path("folderlink.txt").c_str());
  // Listed as its bytes: whether such a name may be taken is the import's question.
  tree.File("bad\xFF.txt");

  using Names = std::vector<std::string>;
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.txt", {".hidden.txt", "B.TXT", "a.txt", "bad\xFF.txt", "link.txt", "~lock.txt"}},
      {"*.TXT", {".hidden.txt", "B.TXT", "a.txt", "bad\xFF.txt", "link.txt", "~lock.txt"}},
      {"*.log", {"c.log"}},
      {"*.*",
       {".hidden.txt", "B.TXT", "a.txt", "bad\xFF.txt", "c.log", "link.txt", "readme",
        "~lock.txt"}},
      {"*",
       {".hidden.txt", "B.TXT", "a.txt", "bad\xFF.txt", "c.log", "link.txt", "readme",
        "~lock.txt"}},
      {"*.doc", {}},
  };
  for (const auto& c : cases) {
    // The same names must come back whether or not the folder path ends in a slash.
    EXPECT_EQ(SortedNames(ListFilesInFolder(tree.root(), c.pattern)), c.names) << c.pattern;
    EXPECT_EQ(SortedNames(ListFilesInFolder(tree.root() + "/", c.pattern)), c.names) << c.pattern;
  }
}

TEST(FoldersListing, NothingFoundGivesTheSingleEmptyEntry) {
  TempDir tree;
  // With no match the result is exactly one empty entry, not an empty vector.
  EXPECT_EQ(ListFilesInFolder(tree.root(), "*.*"), std::vector<std::string>{""});
  tree.File("a.log");
  EXPECT_EQ(ListFilesInFolder(tree.root(), "*.txt"), std::vector<std::string>{""});
}

TEST(FoldersListing, ManyFilesAllListed) {
  TempDir tree;
  std::vector<std::string> expected;
  for (int i = 0; i < 101; ++i) {
    expected.push_back("f" + std::to_string(1000 + i) + ".txt");
    tree.File(expected.back());
  }
  const std::vector<std::string> listed = ListFilesInFolder(tree.root(), "*.txt");
  // 101 files plus the leading empty entry give 102 entries.
  EXPECT_EQ(listed.size(), 102u);
  EXPECT_EQ(SortedNames(listed), expected);
}

// Natural order ignores case and compares digit runs by value, so chapter1 < Chapter2 < chapter10
// < chapter12 < chapter100.
TEST(FoldersListing, NamesComeInNaturalOrder) {
  TempDir tree;
  const std::vector<std::string> expected = {
      "",
      "a.txt",
      "B.TXT",
      "chapter1.txt",
      "Chapter2.txt",
      "chapter10.txt",
      "chapter12.txt",
      "chapter100.txt",
      "readme",
  };
  // Made in an order of their own, so the directory's order shows through if nothing sorts.
  for (const char* name : {"chapter12.txt", "readme", "Chapter2.txt", "a.txt", "chapter100.txt",
                           "B.TXT", "chapter10.txt", "chapter1.txt"}) {
    tree.File(name);
  }
  // By natural order this folder would fall between Chapter2.txt and chapter10.txt; its absence
  // from the expected list shows that folders are dropped.
  tree.Dir("chapter3.txt");
  EXPECT_EQ(ListFilesInFolder(tree.root(), "*.*"), expected);
}

TEST(FoldersListing, YieldsWhileReadingTheFolder) {
  TempDir tree;
  for (int i = 0; i < 20; ++i) tree.File("f" + std::to_string(i) + ".txt");
  testing::TestPump pump;
  Pacer pacer(pump);
  // No name matches "*.log", so only the empty entry comes back, yet the pacer is still called.
  EXPECT_EQ(ListFilesInFolder(tree.root(), "*.log", &pacer).size(), 1u);
  // At least once for every entry, also those that do not match.
  EXPECT_GE(pump.calls, 20);
}

TEST(FoldersListing, AFolderThatCannotBeListedFails) {
  TempDir tree;
  try {
    ListFilesInFolder(tree.Path("missing"), "*.*");
    FAIL() << "no failure";
  } catch (const Failure& f) {
    // The Failure text is the system's message for a missing path.
    EXPECT_STREQ(f.what(), "No such file or directory");
  }
  // A path naming a regular file, not a folder, also fails.
  EXPECT_THROW(ListFilesInFolder(tree.File("a.txt"), "*.*"), Failure);
}

TEST(FoldersCanOpenFile, OnlyOpenableRegularFiles) {
  TempDir tree;
  tree.File("a.txt");
  tree.File("empty.txt", "");
  tree.Dir("dir");
  ::symlink("a.txt", tree.Path("link").c_str());
  ::symlink("nowhere", tree.Path("dangling").c_str());
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = tree.Path("sock");
  // The zeroed address keeps a terminating zero after the copied path, which needs the path to be
  // shorter than sun_path.
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  sock_path.copy(address.sun_path, sock_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    std::string path;
    bool can;
  } cases[] = {
      {tree.Path("a.txt"), true},     {tree.Path("empty.txt"), true}, {tree.Path("link"), true},
      {tree.Path("dir"), false},      {tree.Path("sock"), false},     {tree.Path("missing"), false},
      {tree.Path("dangling"), false}, {"/dev/null", false},           {"", false},
  };
  // An empty file is still accepted; a socket, a folder, a dangling link, /dev/null and an empty
  // path are refused.
  for (const auto& c : cases) EXPECT_EQ(CanOpenFile(c.path), c.can) << c.path;
  ::close(sock);
}

TEST(FoldersCanOpenFile, FifoWithoutWriterDoesNotBlock) {
  TempDir tree;
  const std::string fifo = tree.Path("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A blocking open would wait for a writer for ever; the watchdog becomes that writer after a
  // generous while, so a fault fails this test instead of hanging it.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool had_to_release = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // The predicate form returns false only when ten seconds pass with done still false. Only then
    // does the watchdog open the write end, which would let a stuck read-side open in CanOpenFile
    // return.
    if (!finished.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
      had_to_release = true;
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  });
  const bool can = CanOpenFile(fifo);
  {
    std::lock_guard lock(mutex);
    // Set under the mutex before notifying, so the watchdog either sees done in its predicate or
    // is woken; it cannot miss the change and wait the full ten seconds.
    done = true;
  }
  finished.notify_one();
  watchdog.join();
  EXPECT_FALSE(can);
  EXPECT_FALSE(had_to_release) << "the open waited for a writer";
}

TEST(FoldersCanOpenFile, OpensNothingButRegularFiles) {
  // Opening a FIFO would release a writer waiting on it, and opening a device can act on it:
  // the kernel's open events for the folder show what was opened.
  TempDir tree;
  tree.File("a.txt");
  ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo", tree.Path("fifolink").c_str()), 0);
  std::vector<std::string> refused = {tree.Path("fifo"), tree.Path("fifolink")};
  // Making a device node needs privileges, so it joins the refused paths only where mknod
  // succeeds.
  if (::mknod(tree.Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    refused.push_back(tree.Path("null"));
  }
  // Non-blocking, so read returns -1 once no events are queued, which ends the loop in the lambda
  // below.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, tree.root().c_str(), IN_OPEN), 0);
  const auto opened = [&] {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0) names.emplace_back(event->name);
        // Each record is the fixed header followed by len bytes of padded name.
        p += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  };
  for (const std::string& path : refused) {
    EXPECT_FALSE(CanOpenFile(path)) << path;
    // After each refused path, not a single open event may appear, not even for the link's target.
    EXPECT_EQ(opened(), std::vector<std::string>{}) << path;
  }
  EXPECT_TRUE(CanOpenFile(tree.Path("a.txt")));
  // The accepted file is opened, and only it.
  EXPECT_EQ(opened(), std::vector<std::string>{"a.txt"});
  ::close(watch);
}

TEST(FoldersCanOpenFile, UnreadableFileIsRefused) {
  TempDir tree;
  ::chmod(tree.root().c_str(), 0755);
  const std::string path = tree.File("secret.txt");
  ::chmod(path.c_str(), 0);
  const std::string open = tree.File("open.txt");
  ::chmod(open.c_str(), 0644);
  const auto result = testing::RunUnprivileged(
      [&] { return std::string(CanOpenFile(open) ? "1" : "0") + (CanOpenFile(path) ? "1" : "0"); });
  if (!result) GTEST_SKIP() << "cannot run as an unprivileged user here";
  // "00" means the user could not reach either file, so nothing about the permission bits can be
  // concluded.
  if (*result == "00") GTEST_SKIP() << "the temporary folder is closed to the unprivileged user";
  EXPECT_EQ(*result, "10");
}

TEST(FoldersListing, ListsExactlyTheFilesCanOpenFileAcceptsForAnUnprivilegedUser) {
  // The listing checks permissions without opening: for a user whom the permission bits bind,
  // it must keep and drop the same files as an open does.
  TempDir tree;
  ::chmod(tree.root().c_str(), 0755);
  const struct {
    const char* name;
    mode_t mode;
  } files[] = {
      {"open.txt", 0644},   {"secret.txt", 0},   {"owner.txt", 0600},
      {"others.txt", 0004}, {"group.txt", 0040}, {"write.txt", 0222},
  };
  // Modes cover owner, group, others, none, and write-only, so which bits bind depends on who the
  // unprivileged user is.
  for (const auto& f : files) ::chmod(tree.File(f.name).c_str(), f.mode);
  ASSERT_EQ(::symlink("secret.txt", tree.Path("secretlink.txt").c_str()), 0);
  ASSERT_EQ(::symlink("open.txt", tree.Path("openlink.txt").c_str()), 0);
  // Listed names, then "|", the names CanOpenFile accepts, then "|", the names a real open
  // opens, each followed by ",". The user who runs this is the files' owner, or for root
  // "nobody", whom only the bits for others let in.
  const auto result = testing::RunUnprivileged([&] {
    std::string text;
    std::vector<std::string> listed = ListFilesInFolder(tree.root(), "*.txt");
    // Sorting from index 1 keeps the empty entry out of the text.
    std::sort(listed.begin() + 1, listed.end());
    // Only names after the empty entry are written, each followed by ",".
    for (std::size_t i = 1; i < listed.size(); ++i) text += listed[i] + ",";
    const char* names[] = {"group.txt", "open.txt",   "openlink.txt",   "others.txt",
                           "owner.txt", "secret.txt", "secretlink.txt", "write.txt"};
    text += "|";
    for (const char* name : names) {
      if (CanOpenFile(tree.Path(name))) text += std::string(name) + ",";
    }
    text += "|";
    for (const char* name : names) {
      const int fd = ::open(tree.Path(name).c_str(), O_RDONLY);
      if (fd >= 0) text += std::string(name) + ",";
      if (fd >= 0) ::close(fd);
    }
    return text;
  });
  if (!result) GTEST_SKIP() << "cannot run as an unprivileged user here";
  // An empty first section means the listing found nothing at all, taken as the folder being
  // closed to that user.
  if (result->starts_with("|")) GTEST_SKIP() << "the temporary folder is closed to that user";
  const std::string opened = result->substr(result->rfind('|') + 1);
  // The listing, CanOpenFile and a real open must each yield the same set of names.
  EXPECT_EQ(*result, opened + "|" + opened + "|" + opened);
  // The permission bits did bind: some files open and others do not.
  EXPECT_NE(opened.find("open.txt,"), std::string::npos) << opened;
  EXPECT_NE(opened.find("openlink.txt,"), std::string::npos) << opened;
  // Matching "secret" covers both secret.txt and the link to it.
  EXPECT_EQ(opened.find("secret"), std::string::npos) << opened;
  // Write-only bits never allow a read-only open.
  EXPECT_EQ(opened.find("write.txt"), std::string::npos) << opened;
}

}  // namespace
}  // namespace weftline
