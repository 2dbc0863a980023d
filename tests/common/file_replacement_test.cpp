/*
 * Tests the file-replacement helpers. ReplaceFileWhole writes whole new content for a path,
 * following links at that name to the real file and keeping its mode; FindReplacedFile resolves
 * which file that would be; MayFollowLink decides from stat records whether a link may be
 * followed; ReplacementLock serialises read-and-replace cycles between processes through a lock
 * file. Failures arrive as Failure exceptions whose reason and path the tests compare exactly, and
 * several tests check the folder afterwards for leftover files.
 */
#include "common/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/failure.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::FileSizeLimit;
using testing::ReadBytes;
using testing::TempDir;

// The reason of the Failure that `work` throws, its path in `path`; "<none>" when it throws none.
std::string FailureOf(const std::function<void()>& work, std::string* path = nullptr) {
  // Only Failure is caught; any other exception escapes and fails the test on its own.
  try {
    work();
  } catch (const Failure& failure) {
    if (path) *path = failure.path();
    return failure.reason();
  }
  return "<none>";
}

// The names in `folder`.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  // directory_iterator lists hidden entries too, so a draft left beside the target, dotted or not,
  // shows up in the set.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value; on
  // failure st stays zeroed and the mode reads 0.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Keeps permission, set-id and sticky bits and drops the file-type bits, so modes compare as
  // plain octal numbers like 0640.
  return st.st_mode & 07777;
}

// The table encodes one rule: a link is refused only when its folder is sticky and has the
// others-write bit, and the link belongs neither to the user nor to the folder's owner; 01773
// still has that bit, 01775 does not.
TEST(MayFollowLink, OnlyTheUsersOrTheFolderOwnersLinksInASharedStickyFolder) {
  constexpr uid_t kUser = 1000, kFolderOwner = 0, kOther = 1001;
  const struct {
    mode_t folder_mode;
    uid_t link_owner;
    bool followed;
  } cases[] = {
      {01777, kOther, false},       // /tmp: a link planted by someone else
      {01777, kUser, true},         // the user's own link there
      {01777, kFolderOwner, true},  // the folder's owner could replace anything there anyway
      {01773, kOther, false},       // sticky and writable by all, whatever else
      {01775, kOther, true},        // sticky, but only its group may write there
      {00777, kOther, true},        // writable by all, not sticky: anyone may rename the file too
      {00755, kOther, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::oct << c.folder_mode << " " << std::dec << c.link_owner);
    // Only mode and owner are filled in: the function is tested on stat records alone, with no
    // files on disk.
    struct stat folder {};
    folder.st_mode = S_IFDIR | c.folder_mode;
    folder.st_uid = kFolderOwner;
    struct stat link {};
    link.st_mode = S_IFLNK | 0777;
    link.st_uid = c.link_owner;
    EXPECT_EQ(MayFollowLink(link, folder, kUser), c.followed);
  }
}

// The existing file keeps its own 0640 although 0644 is passed: the mode argument matters only
// when the file is created.
TEST(ReplaceFileWhole, ReplacesTheFileKeepingItsModeAndLeavesNoDraft) {
  TempDir dir;
  const std::string file = dir.Write("box/list", "old\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ReplaceFileWhole(file, "new\n", 0644);
  EXPECT_EQ(ReadBytes(file), "new\n");
  EXPECT_EQ(ModeOf(file), 0640u);
  // Only the target remains, so nothing written on the way was left beside it.
  EXPECT_EQ(Names(dir / "box"), std::set<std::string>{"list"});

  // A new file gets the mode asked for, less the creation mask.
  const mode_t mask = ::umask(027);
  // With mask 027, the asked-for 0666 loses group write and all other bits: 0666 & ~027 = 0640,
  // the mode checked below.
  ReplaceFileWhole(dir / "box/fresh", "x", 0666);
  ::umask(mask);
  EXPECT_EQ(ReadBytes(dir / "box/fresh"), "x");
  EXPECT_EQ(ModeOf(dir / "box/fresh"), 0640u);
}

// The new content is 12 bytes, past the 4-byte limit, so the write fails with the system's "File
// too large" message.
TEST(ReplaceFileWhole, AWriteThatFailsLeavesTheOldFileAndNoDraft) {
  TempDir dir;
  const std::string file = dir.Write("box/list", "old\n");
  // Writes past this size fail, whoever runs the test.
  FileSizeLimit limit(4);
  ASSERT_TRUE(limit.set());
  std::string named;
  const std::string reason = FailureOf([&] { ReplaceFileWhole(file, "much longer\n"); }, &named);
  // Lifted before the checks, so nothing after the failed replacement runs under the limit.
  ASSERT_TRUE(limit.Lift());
  EXPECT_EQ(reason, "File too large");
  EXPECT_EQ(named, file);
  EXPECT_EQ(ReadBytes(file), "old\n");
  EXPECT_EQ(Names(dir / "box"), std::set<std::string>{"list"});
}

// Three links reach one file: a relative one, an absolute one, and a chain whose relative target
// is resolved from its own folder, links/deeper, leading to links/relative.
TEST(ReplaceFileWhole, FollowsLinksAtTheNameAndKeepsThem) {
  TempDir dir;
  const std::string real = dir.Write("data/real", "old\n");
  std::filesystem::create_directories(dir / "links/deeper");
  std::filesystem::create_symlink("../data/real", dir / "links/relative");
  std::filesystem::create_symlink(real, dir / "links/absolute");
  std::filesystem::create_symlink("../relative", dir / "links/deeper/chain");
  for (const std::string link : {"relative", "absolute", "deeper/chain"}) {
    SCOPED_TRACE(link);
    const std::string path = dir / ("links/" + link);
    // FindReplacedFile reports the final real path, that a link was crossed and that the file
    // exists; ReplaceFileWhole must then write into that file while the name stays a link.
    const ReplacedFile found = FindReplacedFile(path);
    EXPECT_EQ(found.path, real);
    EXPECT_TRUE(found.through_link);
    EXPECT_TRUE(found.exists);
    ReplaceFileWhole(path, link);
    EXPECT_EQ(ReadBytes(real), link);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
  }
  EXPECT_EQ(Names(dir / "data"), std::set<std::string>{"real"});
  // A plain path to a file not yet there resolves to itself and is marked neither linked nor
  // existing.
  const ReplacedFile plain = FindReplacedFile(dir / "data/new");
  EXPECT_EQ(plain.path, dir / "data/new");
  EXPECT_FALSE(plain.through_link);
  EXPECT_FALSE(plain.exists);
}

// The fourth argument is appended to a reason only in the named-pipe case here, giving "Is a named
// pipe, not a list"; the other reasons come out unchanged, and each failure names the path asked
// for.
TEST(ReplaceFileWhole, WhatCannotHoldTheFileIsRefusedNamingIt) {
  TempDir dir;
  const std::string nowhere = dir / "nowhere";
  std::filesystem::create_symlink(dir / "missing", nowhere);
  const std::string no_folder = dir / "no-folder";
  std::filesystem::create_symlink("missing/file", no_folder);
  std::filesystem::create_symlink("loop-b", dir / "loop-a");
  std::filesystem::create_symlink("loop-a", dir / "loop-b");
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
    std::string named;
  } cases[] = {
      {nowhere, "Is a link that leads nowhere", nowhere},
      {no_folder, "Is a link that leads nowhere", no_folder},
      {dir / "loop-a", "Too many levels of symbolic links", dir / "loop-a"},
      {dir.Dir("folder"), "Is a directory", dir / "folder"},
      {fifo, "Is a named pipe, not a list", fifo},
      {dir / "no/such/file", "No such file or directory", dir / "no/such/file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string named;
    EXPECT_EQ(FailureOf([&] { ReplaceFileWhole(c.path, "x", 0666, ", not a list"); }, &named),
              c.reason);
    EXPECT_EQ(named, c.named);
  }
  // Refusing the dangling link must not create its missing target, and no entry is added to the
  // folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"nowhere", "no-folder", "loop-a", "loop-b", "pipe", "folder"}));
}

// A user id that no account of the test needs to exist for: the owner of planted links.
constexpr uid_t kStranger = 65533;

// Each case builds a fresh shared folder holding a link to the user's file, then hands link and
// folder to the listed owners; lchown changes the link itself, not the file it leads to.
TEST(ReplaceFileWhole, ALinkPlantedByAnotherUserInASharedFolderIsRefusedNamingIt) {
  // Only root can give a link or a folder to another user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  TempDir dir;
  const std::string mine = dir.Write("home/notes.txt", "the user's own\n");
  const struct {
    const char* what;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  } cases[] = {
      {"another user's link in a sticky folder open to all", 01777, 0, kStranger, false},
      {"the user's own link there", 01777, 0, 0, true},
      {"the folder owner's link there", 01777, kStranger, kStranger, true},
      {"another user's link in a sticky folder of one group", 01775, 0, kStranger, true},
      {"another user's link in a folder open to all, not sticky", 00777, 0, kStranger, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shared = dir / "shared";
    // Rebuilt each round so the previous case's owners and mode do not carry over.
    std::filesystem::remove_all(shared);
    std::filesystem::create_directory(shared);
    const std::string link = shared + "/today.weftlist";
    std::filesystem::create_symlink(mine, link);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    if (c.followed) {
      EXPECT_EQ(FindReplacedFile(link).path, mine);
      ReplaceFileWhole(link, "/a\n");
      EXPECT_EQ(ReadBytes(mine), "/a\n");
    } else {
      std::string named;
      // FindReplacedFile alone already refuses, before anything is written.
      EXPECT_EQ(FailureOf([&] { FindReplacedFile(link); }, &named),
                "Is a link that another user made in a shared folder; it is not followed");
      EXPECT_EQ(named, link);
      EXPECT_THROW(ReplaceFileWhole(link, "/a\n"), LinkNotFollowed);
      EXPECT_EQ(ReadBytes(mine), "the user's own\n");
      EXPECT_EQ(Names(shared), std::set<std::string>{"today.weftlist"});
      EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    // Restores the content, since a followed case rewrote it.
    dir.Write("home/notes.txt", "the user's own\n");
  }

  // A link of the user's own that leads on to a planted one: the planted link is named.
  const std::string shared = dir.Dir("drop");
  // The sticky, writable-by-all mode is what makes the stranger's link there refused.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::filesystem::create_symlink(mine, shared + "/planted");
  ASSERT_EQ(::lchown((shared + "/planted").c_str(), kStranger, kStranger), 0);
  std::filesystem::create_symlink(shared + "/planted", dir / "home/mine.weftlist");
  std::string named;
  EXPECT_EQ(FailureOf([&] { ReplaceFileWhole(dir / "home/mine.weftlist", "/a\n"); }, &named),
            "Is a link that another user made in a shared folder; it is not followed");
  EXPECT_EQ(named, shared + "/planted");
  EXPECT_EQ(ReadBytes(mine), "the user's own\n");
}

// Appends `line` to the file at `path` `times` times, each a read and a replacement under the
// file's lock, in a process of its own that starts when the pipe `start` closes.
pid_t AppendInChild(const std::string& path, const std::string& line, int times,
                    const int start[2]) {
  const pid_t child = ::fork();
  // The parent gets the child's id at once; only the child runs on below, and it leaves by _exit,
  // never returning into the copied test process.
  if (child != 0) return child;
  ::close(start[1]);
  char byte;
  // The child closed its copy of the write end above, so read reaches end of file, or fails, only
  // when every other copy is closed; the parent closing its own releases both children together.
  while (::read(start[0], &byte, 1) > 0) {
  }
  try {
    for (int i = 0; i < times; ++i) {
      // The lock is held across the read and the replacement, so each cycle sees the other
      // process's latest line; without it two reads could see the same content and one append
      // would be lost.
      const ReplacementLock lock(path);
      ReplaceFileWhole(path, ReadBytes(path) + line + std::to_string(i) + "\n");
    }
  } catch (...) {
    ::_exit(1);
  }
  ::_exit(0);
}

// All 120 lines must be present and the line count exactly 120, so a lost or duplicated append
// fails.
TEST(ReplacementLock, TwoProcessesReplacingOneFileAtOnceLoseNothing) {
  TempDir dir;
  const std::string file = dir.Write("lines", "");
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  const pid_t a = AppendInChild(file, "a", 60, start);
  const pid_t b = AppendInChild(file, "b", 60, start);
  ::close(start[0]);
  // Both go at once.
  ::close(start[1]);
  for (const pid_t child : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = ReadBytes(file);
  for (const char* who : {"a", "b"}) {
    for (int i = 0; i < 60; ++i) {
      const std::string line = who + std::to_string(i) + "\n";
      EXPECT_NE(text.find(line), std::string::npos) << line;
    }
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 120);
}

// The lock file is ".settings.ini.lock" in the same folder; a leftover one of mode 0644 must come
// out a regular file of mode 0600 owned by the effective user.
TEST(ReplacementLock, TheLockFileIsTheUsersAloneBesideTheFile) {
  TempDir dir;
  const std::string file = dir.Write("settings.ini", "");
  const std::string beside = dir / ".settings.ini.lock";
  // One made readable by others, by hand or by an older copy, is made the user's alone.
  dir.Write(".settings.ini.lock", "");
  ASSERT_EQ(::chmod(beside.c_str(), 0644), 0);
  {
    const ReplacementLock lock(file);
    EXPECT_EQ(lock.lock_path(), beside);
  }
  struct stat st {};
  // lstat, so a symbolic link at the lock path would show as a link and fail the regular-file
  // check.
  ASSERT_EQ(::lstat(beside.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());

  // The rest needs root, to give the lock file to another user.
  if (::geteuid() != 0) return;
  // Another user's lock file beside it is never used: the private runtime folder takes the
  // lock, and without one nothing is written.
  ASSERT_EQ(::chown(beside.c_str(), kStranger, kStranger), 0);
  // The variable is saved here and restored at the end, since the test changes the environment of
  // the whole process.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_runtime = saved ? saved : "";
  const std::string runtime = dir.Dir("run");
  ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  {
    const ReplacementLock lock(file);
    // rfind with position 0 tests only that the lock path starts with the runtime folder and
    // "weftline-".
    EXPECT_EQ(lock.lock_path().rfind(runtime + "/weftline-", 0), 0u) << lock.lock_path();
    EXPECT_EQ(ModeOf(lock.lock_path()), 0600u);
  }
  ::unsetenv("XDG_RUNTIME_DIR");
  std::string named;
  // Without a usable lock file beside the file or a runtime folder, the constructor throws, naming
  // the file being replaced and the foreign lock file in its reason.
  EXPECT_EQ(FailureOf([&] { ReplacementLock lock(file); }, &named),
            "Its lock file " + beside + " is not this user's own");
  EXPECT_EQ(named, file);
  // Restored only when it was set before; otherwise it stays unset as unsetenv left it.
  if (saved) ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
}

}  // namespace
}  // namespace weftline
