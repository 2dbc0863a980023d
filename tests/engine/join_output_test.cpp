// The join output's answer to "is this path the output?", which the check of a request, both
// joins and the command line all ask.
#include "engine/join_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

TEST(JoinOutputIdentity, KnowsTheOutputByAnyNameBeforeAndAfterItIsMade) {
  testing::TempDir dir;
  const std::string other = dir.Write("in/other.txt", "x");
  ASSERT_EQ(::symlink("../out/joined.txt", (dir / "in/to-output").c_str()), 0);
  ASSERT_EQ(::symlink("other.txt", (dir / "in/to-other").c_str()), 0);
  dir.Dir("out");
  struct Case {
    const char* name;
    std::string path;
    bool free, old, made;  // is it the output while its name is free, holds a file, once made
  } cases[] = {
      {"its own path", dir / "out/joined.txt", true, true, true},
      {"a doubled separator", dir / "out//joined.txt", true, true, true},
      {"through ..", dir / "in/../out/joined.txt", true, true, true},
      {"a link to it", dir / "in/to-output", false, true, true},
      {"a trailing separator", dir / "out/joined.txt/", false, false, false},
      {"another name in its folder", dir / "out/other.txt", false, false, false},
      {"another file", other, false, false, false},
      {"a link to another file", dir / "in/to-other", false, false, false},
      {"its folder", dir / "out", false, false, false},
  };
  JoinOutput output(dir / "out/joined.txt");
  for (const Case& c : cases) EXPECT_EQ(output.IsFile(c.path), c.free) << c.name;
  dir.Write("out/joined.txt", "old");
  for (const Case& c : cases) EXPECT_EQ(output.IsFile(c.path), c.old) << c.name;
  output.Open();
  for (const Case& c : cases) EXPECT_EQ(output.IsFile(c.path), c.made) << c.name;
  // What the join opened is asked by its identity.
  struct stat st {};
  ASSERT_EQ(::stat((dir / "out/joined.txt").c_str(), &st), 0);
  EXPECT_TRUE(output.Identity().Is(FileIdentity::Of(st)));
  ASSERT_EQ(::stat(other.c_str(), &st), 0);
  EXPECT_FALSE(output.Identity().Is(FileIdentity::Of(st)));
}

TEST(JoinOutputIdentity, ALinkAtTheOutputsNameIsItsPlaceNotTheFileItLeadsTo) {
  testing::TempDir dir;
  const std::string target = dir.Write("in/a.txt", "a");
  dir.Dir("out");
  ASSERT_EQ(::symlink("../in/a.txt", (dir / "out/joined.txt").c_str()), 0);
  const JoinOutput output(dir / "out/joined.txt");
  EXPECT_TRUE(output.IsFile(dir / "out/joined.txt"));
  EXPECT_TRUE(output.IsFile(dir / "out/./joined.txt"));
  EXPECT_FALSE(output.IsFile(target));
}

TEST(JoinOutputIdentity, AStreamIsTheOutputWhenWhatItIsSentCouldBeReadBack) {
  testing::TempDir dir;
  const std::string file = dir.Write("sent.txt", "");
  const int to_file = ::open(file.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(to_file, 0);
  EXPECT_TRUE(JoinOutput::ToStream(to_file, "s", LineEnd::kCrLf).IsFile(file));
  EXPECT_FALSE(JoinOutput::ToStream(to_file, "s", LineEnd::kCrLf).IsFile(dir.Write("b", "")));
  ::close(to_file);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_TRUE(JoinOutput::ToStream(pipe_ends[1], "s", LineEnd::kCrLf)
                  .IsFile("/proc/self/fd/" + std::to_string(pipe_ends[0])));
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  // A device is read and written at once.
  const int null = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  EXPECT_FALSE(JoinOutput::ToStream(null, "s", LineEnd::kCrLf).IsFile("/dev/null"));
  ::close(null);
  // Rows kept in memory are no file at all.
  EXPECT_FALSE(JoinOutput::InMemory(10, LineEnd::kCrLf).IsFile(file));
}

}  // namespace
}  // namespace weftline
