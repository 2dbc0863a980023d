// Stopping a running import: driven through the pump's yields, where a stop request arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folders/folder_import.h"
#include "folders/sample_files.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::TempDir;
using testing::TestPump;
using testing::TestReports;
using testing::TestRows;
using Rows = std::vector<std::string>;

// A tree of three levels, several files a folder, and a file named beside it.
class ImportStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"tree", "tree/one", "tree/one/deep", "tree/two"}) {
      for (int n = 1; n <= 4; ++n) tree_.File(std::string(folder) + "/f" + std::to_string(n));
    }
    single_ = tree_.File("single.txt");
    paths_ = {tree_ / "tree", single_};
  }

  // The rows a drop of the tree and then the single file adds, stopped at the `k`-th yield
  // (never when `k` is 0); `yields` receives how many yields the drop made.
  Rows Drop(int k, int* yields = nullptr) {
    TestPump pump;
    TestRows rows;
    TestReports reports;
    pump.on_events = [&] {
      if (pump.calls == k) pump.stop_requested = true;
    };
    DropPaths(paths_, "*.*", rows, pump, reports);
    EXPECT_TRUE(reports.reports.empty());
    EXPECT_EQ(pump.works_begun, 1);
    if (yields != nullptr) *yields = pump.calls;
    return rows.rows;
  }

  TempDir tree_;
  std::string single_;
  std::vector<std::string> paths_;
};

TEST_F(ImportStopTest, ADropStoppedAtAnyYieldKeepsTheRowsAddedSoFarAndAddsNoMore) {
  int yields = 0;
  const Rows full = Drop(0, &yields);
  ASSERT_EQ(full.size(), 17u);
  ASSERT_EQ(full.back(), single_);
  bool partial = false;
  std::size_t before = 0;
  for (int k = 1; k <= yields; ++k) {
    SCOPED_TRACE(k);
    const Rows rows = Drop(k);
    // The first rows of the whole drop, never the file named after the stopped folder.
    ASSERT_LT(rows.size(), full.size());
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), full.begin()));
    EXPECT_GE(rows.size(), before);
    before = rows.size();
    partial = partial || !rows.empty();
  }
  EXPECT_TRUE(partial);  // some stop fell inside the import pass
  // A stop during the walk adds nothing: the first yields are the walk's.
  EXPECT_TRUE(Drop(1).empty());
}

TEST_F(ImportStopTest, AStopDuringTheWalkEndsItAtItsNextYield) {
  // One folder a level, ten levels deep: a walk stopped at its first yield looks at no more.
  std::string deep = "chain";
  for (int level = 0; level < 10; ++level) deep += "/d";
  tree_.Dir(deep);
  int calls_full = 0, calls_stopped = 0;
  for (const bool stop : {false, true}) {
    TestPump pump;
    TestRows rows;
    TestReports reports;
    pump.on_events = [&] { pump.stop_requested = stop; };
    DropPaths({tree_ / "chain"}, "*.*", rows, pump, reports);
    (stop ? calls_stopped : calls_full) = pump.calls;
  }
  EXPECT_GE(calls_full, 10);
  EXPECT_EQ(calls_stopped, 1);
}

TEST_F(ImportStopTest, SamplesStoppedWhileTheirListIsReadAddNothing) {
  TestPump quiet;
  TempDir program;
  for (const char* name : {"a.txt", "b.txt"}) program.File(std::string("Samples/") + name);
  const std::string list = BuildSampleList(program.path(), quiet);
  for (const bool stop : {false, true}) {
    TestPump pump;
    TestRows rows;
    pump.on_events = [&] { pump.stop_requested = stop; };
    AppendSampleFiles(list, rows, pump);
    EXPECT_GT(pump.calls, 0);
    EXPECT_EQ(rows.rows.size(), stop ? 0u : 2u) << stop;
  }
}

}  // namespace
}  // namespace weftline
