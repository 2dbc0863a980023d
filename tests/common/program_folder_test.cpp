/*
 * Checks where the program finds its own files, given its executable's folder, on layouts built in
 * a fresh temporary folder. A Samples folder beside the executable makes that folder the answer.
 * Otherwise the answer is share/weftline under the executable folder's parent.
 */
#include "common/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::TempDir;

// A layout on disk, the executable's folder in it, and the program folder expected (all
// relative to a fresh temporary folder).
struct LayoutCase {
  const char* name;
  // Folders are created before files, so a file may be placed inside a folder listed here.
  std::vector<const char*> folders;
  std::vector<const char*> files;
  const char* executable_folder;
  const char* expected;
};

// The cases show the order of the choice: a Samples folder beside the executable wins over an
// installed one, and a plain file named Samples does not count. With nothing found, the installed
// place is still returned.
TEST(ProgramFolder, FindsTheFilesOfTheBuildTreeAndOfAnInstalledLayout) {
  const LayoutCase cases[] = {
      {"build tree: Samples beside the executable",
       {"build/bin/Samples", "build/bin/x"},
       {"build/bin/Samples/a.txt", "build/bin/x/o.cjs", "build/bin/HAND-M.CUR"},
       "build/bin",
       "build/bin"},
      {"build tree named with a trailing separator",
       {"build/bin/Samples"},
       {},
       "build/bin/",
       "build/bin"},
      {"build tree with an empty Samples folder", {"bin/Samples"}, {}, "bin", "bin"},
      {"installed: bin/ holds only programs, the files are in share/weftline",
       {"usr/bin", "usr/share/weftline/Samples", "usr/share/weftline/x"},
       {"usr/bin/weftline", "usr/share/weftline/Samples/a.txt", "usr/share/weftline/x/o.cjs"},
       "usr/bin",
       "usr/share/weftline"},
      {"installed under another prefix",
       {"opt/tools/bin", "opt/tools/share/weftline/Samples"},
       {},
       "opt/tools/bin",
       "opt/tools/share/weftline"},
      {"a file named Samples is no build tree",
       {"usr/bin", "usr/share/weftline/Samples"},
       {"usr/bin/Samples"},
       "usr/bin",
       "usr/share/weftline"},
      {"Samples both beside the executable and installed: the executable's own wins",
       {"usr/bin/Samples", "usr/share/weftline/Samples"},
       {},
       "usr/bin",
       "usr/bin"},
      {"nothing found: the installed place all the same",
       {"usr/bin"},
       {},
       "usr/bin",
       "usr/share/weftline"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    for (const char* folder : c.folders) dir.Dir(folder);
    for (const char* file : c.files) dir.File(file);
    // The expected folder is compared as a path under the temporary folder, so a trailing
    // separator on the executable's folder must be dropped for the result to match.
    EXPECT_EQ(ProgramFolder(dir / c.executable_folder), dir / c.expected) << c.name;
  }
}

TEST(ProgramFolder, LinkedSamplesFolderCountsAsTheBuildTree) {
  const TempDir dir;
  dir.Dir("data/Samples");
  dir.Dir("bin");
  std::filesystem::create_directory_symlink(dir / "data/Samples", dir / "bin/Samples");
  EXPECT_EQ(ProgramFolder(dir / "bin"), dir / "bin");
}

// The parent of "/" is "/" itself, and a folder that does not exist is treated like one holding no
// Samples.
TEST(ProgramFolder, ExecutableNearTheRootGivesShareUnderTheRoot) {
  // Neither folder holds Samples on a test machine.
  EXPECT_EQ(ProgramFolder("/"), "/share/weftline");
  EXPECT_EQ(ProgramFolder("/nonexistent-weftline-bin"), "/share/weftline");
}

}  // namespace
}  // namespace weftline
