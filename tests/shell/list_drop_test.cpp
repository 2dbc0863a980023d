#include "filelist/list_drop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/list_rows.h"

namespace weftline {
namespace {

using testing::EventProbe;
using testing::ExpectGroups;
using testing::GuiTest;
using testing::Rows;

class ListDropTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form_ = LoadForm();
  }

  // Mime data that carries `paths` as local file URLs, in that order.
  static std::unique_ptr<QMimeData> Files(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    data->setUrls(urls);
    return data;
  }

  // Sends a drag entering the list; true when the list accepts it.
  bool DragOver(const QMimeData& data, Qt::DropAction* action = nullptr) {
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(form_->ListView1->viewport(), &enter);
    if (action != nullptr) *action = enter.dropAction();
    return enter.isAccepted();
  }

  // A drag that enters the list and is released there. Qt hands the drop only to the widget
  // that accepted the drag's entry, as a real drag would.
  void Drop(const QMimeData& data) {
    DragOver(data);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form_->ListView1->viewport(), &drop);
  }

  std::vector<std::string> ListRows() const { return Rows(form_->ListView1->rows()); }

  std::unique_ptr<Form1> form_;
};

TEST_F(ListDropTest, DroppedFilesBecomeRowsUnchangedInTheDropsOrder) {
  const std::string image = root_.Write("picture.png", "\x89PNG");
  const std::string program = root_.Write("tool",
                                          "\x7f"
                                          "ELF");
  const std::string text = root_.Write("b.txt", "b");
  form_->ListView1->rows().AppendRow(text);
  const auto data = Files({text, image, program});
  EXPECT_TRUE(DragOver(*data));
  Drop(*data);
  // Any kind of file, and one already listed gets a second row.
  EXPECT_EQ(ListRows(), (std::vector<std::string>{text, text, image, program}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ListDropTest, ADroppedFolderBringsItsTreeFolderByFolder) {
  const std::string dir = root_ / "dropped";
  std::filesystem::create_directories(dir + "/sub/deeper");
  root_.Write("dropped/a.txt", "a");
  root_.Write("dropped/~temp.txt", "skipped: a tilde name");
  root_.Write("dropped/.swap", "skipped: a writable dot-file");
  root_.Write("dropped/sub/b.log", "b");
  root_.Write("dropped/sub/deeper/c", "c");
  std::filesystem::create_directories(root_ / "empty");
  std::vector<int> pointers;
  EventProbe probe([&] { pointers.push_back(form_->MousePointer()); });
  // A file manager may hand a folder over with its trailing "/".
  auto data = Files({dir});
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "/")),
                 QUrl::fromLocalFile(QString::fromStdString(root_ / "empty"))});
  Drop(*data);
  ExpectGroups(ListRows(), {{dir + "/a.txt"}, {dir + "/sub/b.log"}, {dir + "/sub/deeper/c"}});
  // No busy pointer and no message, at any time.
  ASSERT_FALSE(pointers.empty()) << "the walk never let events run";
  EXPECT_EQ(std::count(pointers.begin(), pointers.end(), 11), 0);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ListDropTest, WhatADroppedFoldersWalkLeftOutIsCountedOnTheStatusLine) {
  const std::string dir = root_ / "dropped";
  root_.Write("dropped/a.txt", "a");
  root_.Write("dropped/bad\xFF.txt", "b");
  ASSERT_EQ(::symlink("/proc/self", (dir + "/me").c_str()), 0);
  Drop(*Files({dir}));
  EXPECT_EQ(ListRows(), std::vector<std::string>{dir + "/a.txt"});
  EXPECT_EQ(form_->StatusLine1->ImportNote().toStdString(),
            "Left out 1 file whose name is not UTF-8 under " + dir +
                "; left out 1 link that leads outside " + dir);
  // The same for a folder named when the window starts.
  form_->StatusLine1->SetImportNote(QString());
  form_->OpenPaths({dir});
  EXPECT_TRUE(form_->StatusLine1->ImportNote().startsWith("Left out 1 file"));
  // A drop with nothing left out clears the note.
  Drop(*Files({dir + "/a.txt"}));
  EXPECT_EQ(form_->StatusLine1->ImportNote(), "");
}

TEST_F(ListDropTest, FoldersAndFilesKeepTheDropsOrder) {
  std::filesystem::create_directories(root_ / "one");
  std::filesystem::create_directories(root_ / "two");
  const std::string x = root_.Write("one/x.txt", "x");
  const std::string y = root_.Write("one/y.txt", "y");
  const std::string z = root_.Write("two/z.txt", "z");
  const std::string loose = root_.Write("loose.txt", "l");
  Drop(*Files({root_ / "two", loose, root_ / "one"}));
  ExpectGroups(ListRows(), {{z}, {loose}, {x, y}});
}

TEST_F(ListDropTest, ADragWithoutLocalFilesIsRefused) {
  QMimeData text;
  text.setText("/some/path.txt");
  QMimeData remote;
  remote.setUrls({QUrl("https://example.invalid/a.txt")});
  for (const QMimeData* data : {&text, &remote}) {
    Qt::DropAction action = Qt::CopyAction;
    EXPECT_FALSE(DragOver(*data, &action));
    EXPECT_EQ(action, Qt::IgnoreAction);
    Drop(*data);
  }
  // Were the drop delivered all the same, it would still add nothing.
  form_->list_drop().AddDroppedPaths(&text);
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 0);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ListDropTest, ADragOfFilesKeepsItsProposedAction) {
  const auto data = Files({root_.Write("a.txt", "a")});
  ASSERT_TRUE(DragOver(*data));
  QDragMoveEvent move(QPoint(30, 30), Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(form_->ListView1->viewport(), &move);
  EXPECT_TRUE(move.isAccepted());
  EXPECT_EQ(move.dropAction(), move.proposedAction());
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(form_->ListView1->viewport(), &leave);
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 0);
}

// While files are dragged over the list, a line under its last row says where they go: the
// drop adds them at the end. Leaving, dropping or a drag of something else takes it away.
TEST_F(ListDropTest, ALineUnderTheLastRowShowsWhereDroppedFilesGo) {
  form_->resize(form_->DefaultSize());
  form_->show();
  FileListView& list = *form_->ListView1;
  QWidget* viewport = list.viewport();
  const QWidget& line = form_->list_drop().drop_line();
  const auto data = Files({root_.Write("a.txt", "a")});
  QMimeData text;
  text.setText("/some/path.txt");
  const auto over = [&](const QMimeData& what, QPoint at) {
    QDragMoveEvent move(at, Qt::CopyAction, &what, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
  };
  const auto under_row = [&](int row) {
    return list.visualRect(list.rows().index(row - 1)).bottom() + 1;
  };
  EXPECT_FALSE(line.isVisible());

  // An empty list: at its top.
  ASSERT_TRUE(DragOver(*data));
  EXPECT_TRUE(line.isVisible());
  EXPECT_EQ(line.geometry().top(), 0);
  EXPECT_EQ(line.width(), viewport->width());
  EXPECT_GE(line.height(), 2);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(viewport, &leave);
  EXPECT_FALSE(line.isVisible());

  // Under the last row, wherever the pointer is over the list, also above that row.
  list.rows().AppendRows({"/a", "/b", "/c"});
  ASSERT_TRUE(DragOver(*data));
  for (const QPoint at : {QPoint(20, 5), QPoint(20, viewport->height() - 5)}) {
    over(*data, at);
    EXPECT_TRUE(line.isVisible());
    EXPECT_EQ(line.geometry().top(), under_row(3));
    EXPECT_GT(line.geometry().top(), list.visualRect(list.rows().index(1)).bottom());
  }
  // Something that is no file: no line.
  over(text, QPoint(20, 20));
  EXPECT_FALSE(line.isVisible());
  over(*data, QPoint(20, 20));
  EXPECT_TRUE(line.isVisible());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  EXPECT_FALSE(line.isVisible());
  EXPECT_EQ(list.rows().RowCount(), 4);

  // A last row below the list's bottom: the line is at that edge, where the rows go on.
  std::vector<std::string> many(200, "/more");
  list.rows().AppendRows(many);
  list.scrollToTop();
  ASSERT_TRUE(DragOver(*data));
  EXPECT_EQ(line.geometry().bottom(), viewport->height() - 1);
  QCoreApplication::sendEvent(viewport, &leave);
}

TEST_F(ListDropTest, ADropOfFoldersWithNothingToAddSaysSoOnTheStatusLine) {
  const std::string empty = root_.Dir("empty/sub");
  Drop(*Files({root_ / "empty", empty}));
  EXPECT_TRUE(ListRows().empty());
  EXPECT_EQ(form_->StatusLine1->Note(), "No files to add in the dropped folders");
  EXPECT_TRUE(dialogs_.messages.empty());
  // A drop that adds something has nothing to say.
  Drop(*Files({root_ / "empty", root_.File("a.txt")}));
  EXPECT_EQ(ListRows().size(), 1u);
  EXPECT_EQ(form_->StatusLine1->Note(), "");
  // Nor has a drop that was stopped.
  {
    EventProbe probe([&] { form_->StopRunningWork(); });
    Drop(*Files({root_ / "empty"}));
  }
  EXPECT_EQ(form_->StatusLine1->Note(), "");
}

}  // namespace
}  // namespace weftline
