#include "common/file_version.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

// Writes `bytes` over the start of the file at `path`, in place.
void Overwrite(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Returns once the file system's clock, which stamps change times, has moved past `when`: a
// scratch file beside `path` is touched until its change time is later.
void WaitForClockPast(const std::string& path, const timespec& when) {
  const std::string scratch = path + ".clock";
  const auto later = [&](const timespec& t) {
    return t.tv_sec > when.tv_sec || (t.tv_sec == when.tv_sec && t.tv_nsec > when.tv_nsec);
  };
  for (struct stat st{};;) {
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0600), 0);
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    if (later(st.st_ctim)) break;
  }
  ::unlink(scratch.c_str());
}

// Sets the modification time of the file at `path` back to `when`.
void SetModified(const std::string& path, const timespec& when) {
  const timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileVersion, TellsAFileUnchangedFromOneChangedInAnyWay) {
  // Each change after the first look, and whether the version seen then still holds. A file
  // rewritten at the same size with its modification time set back differs by its change
  // time alone.
  const struct {
    const char* name;
    std::function<void(const std::string& path, const struct stat& seen)> change;
    bool same;
  } cases[] = {
      {"nothing", [](const std::string&, const struct stat&) {}, true},
      {"read again", [](const std::string& path, const struct stat&) { FileVersionAt(path); },
       true},
      {"grown",
       [](const std::string& path, const struct stat&) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         ASSERT_EQ(::write(fd, "more", 4), 4);
         ::close(fd);
       },
       false},
      {"rewritten at its size, its time set back",
       [](const std::string& path, const struct stat& seen) {
         WaitForClockPast(path, seen.st_ctim);
         Overwrite(path, "XY");
         SetModified(path, seen.st_mtim);
       },
       false},
      {"replaced by another file",
       [](const std::string& path, const struct stat&) {
         const std::string other = path + ".new";
         const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
         ASSERT_EQ(::write(fd, "same bytes", 10), 10);
         ::close(fd);
         ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string path = dir.Write("f.txt", "same bytes");
    const std::optional<FileVersion> seen = FileVersionAt(path);
    ASSERT_TRUE(seen.has_value()) << c.name;
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    c.change(path, status);
    EXPECT_EQ(FileVersionAt(path) == seen, c.same) << c.name;
  }
}

TEST(FileVersion, IsNothingForAMissingPathAndTheLinkItselfForALink) {
  testing::TempDir dir;
  EXPECT_FALSE(FileVersionAt(dir / "missing").has_value());
  const std::string file = dir.Write("f.txt", "text");
  ASSERT_EQ(::symlink("f.txt", (dir / "link").c_str()), 0);
  const std::optional<FileVersion> link = FileVersionAt(dir / "link");
  ASSERT_TRUE(link.has_value());
  EXPECT_NE(link, FileVersionAt(file));
  EXPECT_EQ(link->size, 5);  // the link's own text, "f.txt"
}

}  // namespace
}  // namespace weftline
