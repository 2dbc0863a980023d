#include "engine/line_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/vfs.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

// The file system type the files that writers open seem to lie on, while it is in place.
long seeming_type = 0;
long SeemingType(int) { return seeming_type; }

ssize_t NoKernelCopy(int, off64_t*, int, off64_t*, std::size_t, unsigned) {
  errno = EXDEV;
  return -1;
}

TEST(LineWriter, PrefersTheKernelCopyOnlyWhereTheServerCopies) {
  // The copy in place of the kernel's, as the joins' tests put it, changes nothing of the
  // choice: the file system's type alone makes it.
  const KernelCopy replaced = ReplaceKernelCopy(NoKernelCopy);
  const FileSystemTypeOf replaced_type = ReplaceFileSystemType(SeemingType);
  const struct {
    const char* name;
    long type;
    bool prefers;
  } cases[] = {
      {"NFS", 0x6969, true},   {"SMB 3", 0xFE534D42, true},  {"CIFS", 0xFF534D42, true},
      {"ext4", 0xEF53, false}, {"tmpfs", 0x01021994, false}, {"btrfs", 0x9123683E, false},
      {"unknown", 0, false},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    seeming_type = c.type;
    const LineWriter writer(OpenFile(dir / "out.txt", O_WRONLY | O_CREAT | O_TRUNC));
    EXPECT_EQ(writer.PrefersKernelCopy(), c.prefers) << c.name;
    EXPECT_EQ(IsServerCopyingFileSystem(c.type), c.prefers) << c.name;
  }
  ReplaceFileSystemType(replaced_type);

  // The system's own answer: a writer in the temporary folder prefers the copy only when that
  // folder lies on such a file system.
  const LineWriter writer(OpenFile(dir / "out.txt", O_WRONLY | O_CREAT | O_TRUNC));
  struct statfs fs {};
  ASSERT_EQ(::fstatfs(writer.fd(), &fs), 0);
  const auto type = static_cast<long>(fs.f_type);
  const bool network = type == 0x6969 || type == 0xFE534D42 || type == 0xFF534D42;
  EXPECT_EQ(writer.PrefersKernelCopy(), network) << "file system type " << type;
  ReplaceKernelCopy(replaced);
}

}  // namespace
}  // namespace weftline
