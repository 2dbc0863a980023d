// The boxes and dialogs a person sees belong to the window: each is its child, and its window
// system window is the main window's transient child. A desktop places such a box over the window;
// on Wayland, where the compositor alone places windows, this is all a program can tell it. The
// same tests run under a headless Weston on Qt's Wayland platform (tests/app), where the join
// through the window is the one a Wayland user starts.
#include "shell/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/list_file_commands.h"
#include "tests/shell/gui_fixture.h"

namespace weftline {
namespace {

using testing::GuiTest;
using testing::ReadBytes;

// Closes every dialog as soon as it is up, as a person pressing Escape would, and notes what it
// was and whose child.
class BoxWatch : public QObject {
 public:
  struct Box {
    QString type;
    QString text;  // a message box's text, or the dialog's title
    QWidget* parent;
    QWindow* transient_parent;
  };
  std::vector<Box> boxes;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(object);
    if (event->type() == QEvent::Show && dialog != nullptr && dialog->isWindow()) {
      // Once its own event loop runs.
      QTimer::singleShot(0, dialog, [this, box = QPointer<QDialog>(dialog)] {
        if (!box) return;
        const QVariant text = box->property("text");
        boxes.push_back({QString::fromLatin1(box->metaObject()->className()),
                         text.isValid() ? text.toString() : box->windowTitle(), box->parentWidget(),
                         box->windowHandle() ? box->windowHandle()->transientParent() : nullptr});
        box->reject();
      });
    }
    return false;
  }
};

class QtDialogsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    out_ = root_.Dir("out");
    form_ = std::make_unique<Form1>(qt_dialogs_, program_);
    form_->SetExitHandler([] {});
    form_->SetYieldInterval(std::chrono::nanoseconds(0));
    form_->Form_Load();
    form_->Text2->setText(QString::fromStdString(out_));
    form_->show();
    // A minute at most, as every wait of these tests.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get(), 60 * 1000));
    qApp->installEventFilter(&watch_);
  }
  void TearDown() override {
    qApp->removeEventFilter(&watch_);
    form_.reset();
    GuiTest::TearDown();
  }

  void AddRow(const std::string& name, const char* bytes) {
    const std::string path = bytes ? root_.File("in/" + name, bytes) : root_ / ("in/" + name);
    form_->ListView1->rows().AppendRow(path);
  }

  // Runs `open` and expects boxes of `types`, in that order, each the window's child.
  void ExpectBoxesOverTheWindow(const std::function<void()>& open, const QStringList& types) {
    watch_.boxes.clear();
    open();
    QStringList shown;
    for (const BoxWatch::Box& box : watch_.boxes) {
      shown << box.type;
      EXPECT_EQ(box.parent, form_.get())
          << box.type.toStdString() << ": " << box.text.toStdString();
      EXPECT_NE(box.transient_parent, nullptr) << box.type.toStdString();
      EXPECT_EQ(box.transient_parent, form_->windowHandle()) << box.type.toStdString();
    }
    EXPECT_EQ(shown, types);
  }

  QtDialogs qt_dialogs_;
  BoxWatch watch_;
  std::string out_;
  std::unique_ptr<Form1> form_;
};

#ifdef WEFTLINE_TEST_ON_WAYLAND
TEST_F(QtDialogsTest, TheWindowIsOnWayland) {
  EXPECT_EQ(QGuiApplication::platformName(), "wayland");
}
#endif

TEST_F(QtDialogsTest, StartJoiningJoinsAndItsDoneBoxOpensOverTheWindow) {
  // Two files named as a start names them, joined into the output folder.
  form_->OpenPaths({root_.File("in/a.txt", "a1\r\na2\n"), root_.File("in/b.txt", "b1")});
  ExpectBoxesOverTheWindow([&] { QTest::mouseClick(form_->PushButton8, Qt::LeftButton); },
                           {"QMessageBox"});
  ASSERT_EQ(watch_.boxes.size(), 1u);
  EXPECT_EQ(watch_.boxes[0].text, "Done.");
  EXPECT_EQ(ReadBytes(out_ + "/joined.txt"), "a1\r\na2\r\nb1\r\n");
}

TEST_F(QtDialogsTest, AJoinsReportAndItsListOfFailuresOpenOverTheWindow) {
  AddRow("a.txt", "a1\n");
  for (const char* missing : {"gone1.txt", "gone2.txt", "gone3.txt"}) AddRow(missing, nullptr);
  ExpectBoxesOverTheWindow([&] { form_->PushButton8_Click(); },
                           {"QMessageBox", "weftline::FailureListDialog", "QMessageBox"});
}

TEST_F(QtDialogsTest, EveryOtherCommandsBoxOrDialogOpensOverTheWindow) {
  AddRow("a.txt", "a1\n");
  struct Case {
    const char* name;
    std::function<void()> open;
    QStringList types;
  };
  const Case cases[] = {
      {"About", [&] { form_->ShowAbout(); }, {"QMessageBox"}},
      {"the output folder's chooser", [&] { form_->PushButton1_Click(); }, {"QFileDialog"}},
      {"Add Text Files", [&] { form_->PushButton2_Click(); }, {"QFileDialog"}},
      {"Add All Text Files In Folder", [&] { form_->PushButton3_Click(); }, {"QInputDialog"}},
      {"More Options", [&] { form_->MoreOptions(); }, {"weftline::JoinOptionsDialog"}},
      {"Preview", [&] { form_->ShowPreview(); }, {"weftline::PreviewDialog"}},
      {"Save List", [&] { form_->list_files().SaveList(); }, {"QFileDialog"}},
      {"Open List", [&] { form_->list_files().OpenList(); }, {"QFileDialog"}},
      {"a file named at start that is not there",
       [&] { form_->OpenPaths({root_ / "not-there.txt"}); },
       {"QMessageBox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectBoxesOverTheWindow(c.open, c.types);
  }
}

}  // namespace
}  // namespace weftline
