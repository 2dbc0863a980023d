// Files and folders named on the command line come into the list as a drop brings them.
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "shell/form1.h"
#include "tests/shell/gui_fixture.h"
#include "tests/support/blocking_calls.h"

namespace weftline::testing {
namespace {

using Texts = std::vector<std::string>;

class OpenPathsTest : public GuiTest {
 protected:
  Texts Rows(const Form1& form) const {
    Texts rows;
    for (int i = 1; i <= form.ListView1->rows().RowCount(); ++i)
      rows.push_back(form.ListView1->rows().RowText(i));
    return rows;
  }
};

TEST_F(OpenPathsTest, FilesAndFoldersComeInTheOrderGivenFoldersWalkedAsADropWalksThem) {
  const std::string one = root_.File("one.log");
  root_.File("tree/b.txt");
  root_.File("tree/a.txt");
  root_.File("tree/~lock.txt");  // left out, as a drop leaves it out
  root_.File("tree/sub/c.dat");
  const std::string two = root_.File("two.txt");
  auto form = LoadForm();
  form->OpenPaths({root_ / "tree/", one, two, one});
  EXPECT_EQ(Rows(*form), (Texts{root_ / "tree/a.txt", root_ / "tree/b.txt",
                                root_ / "tree/sub/c.dat", one, two, one}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(OpenPathsTest, RelativePathsAreMadeAbsoluteFromTheCurrentFolder) {
  root_.File("work/notes.txt");
  root_.File("work/in/x.txt");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(root_ / "work")));
  auto form = LoadForm();
  form->OpenPaths({"notes.txt", "./in", "in/../notes.txt", "."});
  QDir::setCurrent(before);
  EXPECT_EQ(Rows(*form),
            (Texts{root_ / "work/notes.txt", root_ / "work/in/x.txt", root_ / "work/notes.txt",
                   root_ / "work/notes.txt", root_ / "work/in/x.txt"}));
}

TEST_F(OpenPathsTest, AnAbsolutePathKeepsItsStepsAsASavedListKeepsThem) {
  // After a link, ".." leads to the link's target's parent: the path is taken as typed, the
  // rule a saved list's lines follow, and only trailing separators go.
  root_.File("work/notes.txt");
  root_.File("work/in/x.txt");
  auto form = LoadForm();
  form->OpenPaths({root_ / "work/in/../notes.txt", root_ / "work/./in//"});
  EXPECT_EQ(Rows(*form), (Texts{root_ / "work/in/../notes.txt", root_ / "work/./in/x.txt"}));
}

TEST_F(OpenPathsTest, PathsThatDoNotExistAreNamedTogetherInOneMessage) {
  const std::string here = root_.File("here.txt");
  auto form = LoadForm();
  form->OpenPaths({root_ / "gone.txt", here, root_ / "no/such/folder/"});
  EXPECT_EQ(Rows(*form), Texts{here});
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  const auto& message = dialogs_.messages[0];
  EXPECT_EQ(message.text,
            QString::fromStdString("These files or folders do not exist:\n" + (root_ / "gone.txt") +
                                   "\n" + (root_ / "no/such/folder")));
  EXPECT_EQ(message.title, form->ApplicationTitle());
  EXPECT_EQ(message.icon, MessageIcon::kWarning);

  dialogs_ = ScriptedDialogs();
  form->OpenPaths({root_ / "gone.txt"});
  EXPECT_EQ(dialogs_.MessageTexts(),
            QStringList{QString::fromStdString("This file or folder does not exist:\n" +
                                               (root_ / "gone.txt"))});
}

// Runs the built window program with `args` and a fresh home folder under `root` until its
// start-up has stored the sample list in its settings file (a program that cannot start never
// gets there), then ends it as a desktop ends a program, with SIGTERM. Gives the signal that
// ended it, or -1 when it exited by itself or did not get through its start-up in a minute.
int RunWindowProgram(const TempDir& root, const std::vector<std::string>& args) {
  const std::string home = root.Dir("home");
  const std::string config = root.Dir("home/.config");
  const std::string settings = config + "/Tarnwick.ini";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    const std::string program = std::string(WEFTLINE_TEST_BIN_DIR) + "/weftline";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto started = [&] {
    std::ifstream in(settings);
    std::string line;
    while (std::getline(in, line))
      if (line.starts_with("Snapshot=")) return true;
    return false;
  };
  // The settings file is replaced whole: its new version arrives by a rename into the folder.
  const bool up = AwaitChangeIn(config, pid, started);
  ::kill(pid, up ? SIGTERM : SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return up && WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST(WindowProgramArguments, AfterTheirEndEveryArgumentIsAPathEvenOneThatLooksLikeQtsOwn) {
  TempDir root;
  // Before "--" Qt takes its option; after it, the same words are files (which do not exist
  // and are named in a message), and no platform of that name is looked for.
  EXPECT_EQ(RunWindowProgram(root, {"-platform", "offscreen", "--", "-platform", "nowhere"}),
            SIGTERM);
}

}  // namespace
}  // namespace weftline::testing
