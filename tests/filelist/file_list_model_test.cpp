/*
 * Checks FileListModel both as a list addressed by row numbers starting at 1 and as a Qt item
 * model addressed by indexes starting at 0. Each test builds a fresh model, changes it through the
 * numbered calls and reads it back through RowText or data(). Numbers outside the list throw
 * Failure and leave the rows unchanged. Each change emits its Qt signal, UTF-8 texts come back
 * unchanged, and IsPathInList matches only identical texts.
 */
#include "filelist/file_list_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/failure.h"

namespace weftline {
namespace {

std::vector<std::string> Rows(const FileListModel& m) {
  std::vector<std::string> rows;
  // Reads rows 1 through RowCount, so an empty model gives an empty vector.
  for (int i = 1; i <= m.RowCount(); ++i) rows.push_back(m.RowText(i));
  return rows;
}

TEST(FileListModelTest, AppendInsertRemoveReplaceAndClearKeepDisplayedOrder) {
  FileListModel m;
  m.AppendRow("/a");
  m.AppendRow("/b");
  m.AppendRow("/a");  // duplicates are allowed
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"/a", "/b", "/a"}));
  // InsertRow(n) puts the text at row n and pushes the rest down: after /first the list has four
  // rows, so 5 is one past the end and appends /last, then 3 puts /mid before /b.
  m.InsertRow(1, "/first");
  m.InsertRow(5, "/last");
  m.InsertRow(3, "/mid");
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"/first", "/a", "/mid", "/b", "/a", "/last"}));
  // Row 2 is the first /a; once it is gone /last is row 5.
  m.RemoveRow(2);
  m.RemoveRow(5);
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"/first", "/mid", "/b", "/a"}));
  m.SetRowText(3, "/B");
  EXPECT_EQ(m.RowText(3), "/B");
  // index() counts from 0, so index(2) is row 3.
  EXPECT_EQ(m.data(m.index(2)).toString(), "/B");
  m.AppendRows({"/x", "/y"});
  EXPECT_EQ(m.RowCount(), 6);
  m.Clear();
  EXPECT_EQ(m.RowCount(), 0);
  // Qt's own rowCount agrees with RowCount.
  EXPECT_EQ(m.rowCount(), 0);
}

TEST(FileListModelTest, RowNumbersOutsideTheListFail) {
  FileListModel m;
  m.AppendRow("/a");
  EXPECT_THROW(m.RowText(0), Failure);
  EXPECT_THROW(m.RowText(2), Failure);
  EXPECT_THROW(m.RemoveRow(2), Failure);
  // With one row, 2 is the highest insert position (an append), so 3 fails, while reading or
  // removing fails past row 1.
  EXPECT_THROW(m.InsertRow(3, "/x"), Failure);
  EXPECT_THROW(m.SetRowText(0, "/x"), Failure);
  // None of the failed calls changed the rows.
  EXPECT_EQ(m.RowCount(), 1);
}

TEST(FileListModelTest, ViewsAreToldOfEveryChange) {
  FileListModel m;
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
  QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
  m.AppendRow("/a");
  m.InsertRow(1, "/b");
  m.SetRowText(2, "/c");
  m.RemoveRow(1);
  m.Clear();
  // Append and insert give one rowsInserted each, SetRowText one dataChanged, and Clear a
  // modelReset, so only RemoveRow counts as removed.
  EXPECT_EQ(inserted.count(), 2);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(reset.count(), 1);
}

TEST(FileListModelTest, PathsKeepTheirExactUtf8Text) {
  FileListModel m;
  const std::string path = "/tmp/\xc3\xa9t\xc3\xa9 \xe2\x82\xac.txt";
  m.AppendRow(path);
  EXPECT_EQ(m.RowText(1), path);
  // The multibyte text must come back byte for byte from RowText and as the same characters from
  // data().
  EXPECT_EQ(m.data(m.index(0)).toString(), QString::fromUtf8(path.c_str()));
}

TEST(IsPathInListTest, ComparesWholeTextsExactly) {
  FileListModel m;
  m.AppendRow("/data/a.txt");
  m.AppendRow("/data/b.txt");
  const std::pair<const char*, bool> cases[] = {
      {"/data/a.txt", true},   {"/data/b.txt", true},   {"/DATA/A.TXT", false},
      {"/data/a.txt ", false}, {"/data//a.txt", false}, {"", false},
  };
  // The texts are compared exactly: letter case, a trailing blank or a doubled slash each make a
  // miss, and the empty path matches no row.
  for (const auto& [path, found] : cases) EXPECT_EQ(IsPathInList(m, path), found) << path;
  EXPECT_FALSE(IsPathInList(FileListModel(), "/data/a.txt"));
}

}  // namespace
}  // namespace weftline
