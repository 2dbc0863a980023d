/*
 * Checks the text-only path helpers against tables of inputs and expected results. It also checks
 * the existence helpers against a fresh temporary folder that holds a file, a symbolic link to
 * that folder and a name that is absent.
 */
#include "common/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

// One row of a table: the text given to the helper and the exact text it must return. The input is
// printed when a row fails.
struct TextCase {
  const char* input;
  const char* expected;
};

TEST(FileNameFromPath, TakesTheTextAfterTheLastSeparator) {
  const TextCase cases[] = {
      {"/home/ann/notes.txt", "notes.txt"},
      {"notes.txt", "notes.txt"},
      {"/home/ann/", ""},
      {"", ""},
      {"/a.b/c", "c"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameFromPath(c.input), c.expected) << c.input;
}

TEST(CollapseSeparators, ReducesPairsInOnePassAndLeadingRunsToOne) {
  // Separators are taken two at a time in a single pass, so a run of three or four inside a path
  // ends as two. A run at the very start always ends as one, as "////server" gives "/server".
  const TextCase cases[] = {
      {"/data//a.txt", "/data/a.txt"},
      {"/data///a.txt", "/data//a.txt"},   // three become two
      {"/data////a.txt", "/data//a.txt"},  // four become two
      {"////server/share//x.txt", "/server/share/x.txt"},
      {"//", "/"},
      {"/", "/"},
      {"rel//a", "rel/a"},
      {"", ""},
      {"/dir/a.txt", "/dir/a.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(CollapseSeparators(c.input), c.expected) << c.input;
}

// Only the final ending counts, and its case is kept as written. "archive.tgz", "app.gzip", a bare
// "gz" and a format ending followed by another ending all give empty text.
TEST(CompressionSuffix, NamesTheEndingOfEachFormatInAnyCase) {
  struct Case {
    const char* name;
    const char* suffix;
  } cases[] = {{"app.log.gz", ".gz"},  {"app.log.GZ", ".GZ"},
               {"db.log.bz2", ".bz2"}, {"db.log.xz", ".xz"},
               {"x.zst", ".zst"},      {"app.log", ""},
               {"app.gzip", ""},       {"archive.tgz", ""},
               {".gz", ".gz"},         {"gz", ""},
               {"a.log.zst.txt", ""}};
  for (const Case& c : cases) EXPECT_EQ(CompressionSuffix(c.name), c.suffix) << c.name;
}

TEST(WithoutTrailingSeparators, DropsEveryTrailingSeparatorButKeepsTheRoot) {
  const TextCase cases[] = {
      {"/home/ann/", "/home/ann"},
      {"/home/ann//", "/home/ann"},
      {"/home/ann", "/home/ann"},
      {"/", "/"},
      {"///", "/"},
      {"", ""},
      {"a/b/", "a/b"},
      {"/a//b/", "/a//b"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutTrailingSeparators(c.input), c.expected) << c.input;
}

// A relative path is resolved by its text, so ".." stops at "/", and "./" and a trailing separator
// vanish. An absolute path comes back exactly as given, ".." included.
TEST(AbsolutePathFrom, TakesARelativePathFromTheFolderAndKeepsAnAbsoluteOne) {
  const struct {
    const char* folder;
    const char* path;
    const char* absolute;
  } paths[] = {
      {"/a/b", "c", "/a/b/c"},
      {"/a/b", "../c", "/a/c"},
      {"/a/b", "../../../c", "/c"},
      {"/a/b", "./c/./d/", "/a/b/c/d"},
      {"/", "c", "/c"},
      {"/a", "/x/../y", "/x/../y"},
      {"/a", "..", "/"},
  };
  for (const auto& p : paths) EXPECT_EQ(AbsolutePathFrom(p.folder, p.path), p.absolute) << p.path;
}

// A symbolic link to a folder and a name ending in a separator both count as folders; empty text
// does not.
TEST(FolderExists, IsTrueOnlyForFolders) {
  testing::TempDir dir;
  const std::string file = dir.Write("f.txt", "x");
  ::symlink(dir.path().c_str(), (dir / "link").c_str());
  EXPECT_TRUE(FolderExists(dir.path()));
  EXPECT_TRUE(FolderExists(dir.path() + "/"));
  EXPECT_TRUE(FolderExists(dir / "link"));
  EXPECT_TRUE(FolderExists("/"));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(FolderExists(dir / "missing"));
  EXPECT_FALSE(FolderExists(""));
}

TEST(PathExists, IsTrueForFilesAndFoldersThatExist) {
  testing::TempDir dir;
  EXPECT_TRUE(PathExists(dir.Write("f.txt", "")));
  EXPECT_TRUE(PathExists(dir.path()));
  EXPECT_FALSE(PathExists(dir / "missing"));
  EXPECT_FALSE(PathExists(""));
}

}  // namespace
}  // namespace weftline
