/*
 * Tests FileAttributeWord, which turns a path into an integer word of attribute flags. It is
 * checked against a temporary tree of plain, dot-named, read-only, folder and symbolic-link
 * entries. A missing path must throw a Failure carrying the system's error text.
 */
#include "folders/attributes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/failure.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::TempDir;

TEST(FoldersAttributes, WordOfEachKindOfEntry) {
  TempDir tree;
  tree.File("plain.txt");
  tree.File(".hidden");
  ::chmod(tree.File(".locked").c_str(), 0444);
  ::chmod(tree.File("readonly.txt").c_str(), 0444);
  tree.Dir("dir");
  tree.Dir(".dir");
  ::chmod(tree.Dir("shut").c_str(), 0555);
  ::symlink("dir", tree.Path("dirlink").c_str());
  ::symlink("plain.txt", tree.Path("filelink").c_str());
  ::symlink("nowhere", tree.Path("dangling").c_str());

  // Each name maps to the exact word expected. A trailing slash gives the same word as the bare
  // name, and a dangling link still yields a word rather than a failure.
  const struct {
    const char* name;
    int word;
  } cases[] = {
      {"plain.txt", 32}, {".hidden", 34},    {".locked", 35},    {"readonly.txt", 33},
      {"dir", 16},       {"dir/", 16},       {".dir", 18},       {"shut", 17},
      {"dirlink", 1040}, {"dirlink/", 1040}, {"filelink", 1056}, {"dangling", 1024},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileAttributeWord(tree.Path(c.name)), c.word) << c.name;
  }
}

TEST(FoldersAttributes, RootIsAFolderThatIsNotHidden) {
  const int word = FileAttributeWord("/");
  // Masking out kReadOnly lets the check hold whether or not the process may write to the root,
  // while every other bit must equal kDirectory alone.
  EXPECT_EQ(word & ~attribute::kReadOnly, attribute::kDirectory);
}

TEST(FoldersAttributes, MissingPathFailsWithTheSystemText) {
  TempDir tree;
  try {
    FileAttributeWord(tree.Path("missing"));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "No such file or directory");
  }
  // An empty path throws too; only the exception type is checked here.
  EXPECT_THROW(FileAttributeWord(""), Failure);
}

}  // namespace
}  // namespace weftline
