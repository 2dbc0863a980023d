/*
 * Tests FileIdentity, which compares files by what the file system reports rather than by path
 * text. Differently spelled paths, hard links and followed symbolic links must match the original,
 * while a link taken as itself, another file with equal bytes, a missing path, an empty path and a
 * bad descriptor must not.
 */
#include "common/file_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

TEST(FileIdentity, ComparesTheFileNotThePathText) {
  testing::TempDir dir;
  const std::string file = dir.Write("f.txt", "x");
  ASSERT_EQ(::link(file.c_str(), (dir / "hard").c_str()), 0);
  ASSERT_EQ(::symlink("f.txt", (dir / "soft").c_str()), 0);
  const std::string other = dir.Write("g.txt", "x");
  const std::optional<FileIdentity> id = FileIdentity::OfPath(file);
  ASSERT_TRUE(id.has_value());
  const struct {
    const char* name;
    std::string path;
    bool follow_links;
    bool same;
  } cases[] = {
      {"doubled separator", dir.path() + "//f.txt", true, true},
      {"a dot step", dir.path() + "/./f.txt", true, true},
      {"hard link", dir / "hard", true, true},
      {"link followed", dir / "soft", true, true},
      {"link itself", dir / "soft", false, false},
      {"another file of the same bytes", other, true, false},
      {"missing", dir / "missing", true, false},
  };
  for (const auto& c : cases) {
    // Comparing optionals makes a missing path unequal to the valid id, since an empty optional
    // never equals one holding a value.
    EXPECT_EQ(FileIdentity::OfPath(c.path, c.follow_links) == id, c.same) << c.name;
  }
  EXPECT_FALSE(FileIdentity::OfPath(dir / "missing").has_value());
  EXPECT_FALSE(FileIdentity::OfPath("").has_value());
  // The file open at a descriptor, and a link reached by its own name.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FileIdentity::OfOpen(fd), id);
  ::close(fd);
  EXPECT_FALSE(FileIdentity::OfOpen(-1).has_value());
  // Not following gives the identity of the link itself; IsReachedBy accepts the link's own path
  // for it, and also for the file it leads to.
  const std::optional<FileIdentity> link = FileIdentity::OfPath(dir / "soft", false);
  ASSERT_TRUE(link.has_value());
  EXPECT_TRUE(link->IsReachedBy(dir / "soft"));
  EXPECT_TRUE(id->IsReachedBy(dir / "soft"));
  EXPECT_FALSE(id->IsReachedBy(other));
}

}  // namespace
}  // namespace weftline
