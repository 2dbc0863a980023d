// Alt+letter keys: in each window of the program, its menu bar and each of its menus, no two
// controls share a letter, and each marked letter is a letter of its caption. The windows are a
// table, so that a translation can run the same checks on its own captions.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/failure_list_dialog.h"
#include "shell/join_options_dialog.h"
#include "shell/preview_dialog.h"
#include "tests/shell/gui_fixture.h"

namespace weftline::testing {
namespace {

// A caption that gives an Alt key, and whose it is.
struct Keyed {
  QString caption;
  std::string owner;
};

// What is wrong with the Alt keys of one level (a window with its menu bar's titles, or one
// menu): a mark on no letter of its caption, two marks in one caption, or a letter that two
// captions mark. Empty when all is well.
std::vector<std::string> MarkProblems(const std::vector<Keyed>& level) {
  std::vector<std::string> problems;
  std::map<QChar, std::string> owners;
  for (const Keyed& keyed : level) {
    const QString& caption = keyed.caption;
    std::vector<qsizetype> marks;
    for (qsizetype i = 0; i < caption.size(); ++i) {
      if (caption[i] != QLatin1Char('&')) continue;
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
        ++i;  // "&&" is a shown "&"
        continue;
      }
      marks.push_back(i + 1);
    }
    const std::string quoted = keyed.owner + " \"" + caption.toStdString() + '"';
    if (marks.empty()) continue;
    if (marks.size() > 1) problems.push_back(quoted + " marks more than one letter");
    const qsizetype at = marks.front();
    if (at >= caption.size() || !caption[at].isLetterOrNumber()) {
      problems.push_back(quoted + " marks no letter of its caption");
      continue;
    }
    const QChar letter = caption[at].toUpper();
    const auto [place, fresh] = owners.emplace(letter, quoted);
    if (!fresh) {
      problems.push_back("Alt+" + QString(letter).toStdString() + " is both " + place->second +
                         " and " + quoted);
    }
  }
  return problems;
}

// The captions of `window` itself that give Alt keys: its buttons, option buttons and check
// boxes, the labels that lead to a field, the frames' titles and its menu bar's titles; not
// those of the dialogs and menus it opens.
std::vector<Keyed> WindowLevel(const QWidget& window) {
  std::vector<Keyed> level;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (w->window() != &window || w->isHidden()) continue;
    const std::string name = w->objectName().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      level.push_back({button->text(), name});
    } else if (const auto* label = qobject_cast<const QLabel*>(w); label && label->buddy()) {
      level.push_back(
          {label->text(), "the label of " + label->buddy()->objectName().toStdString()});
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
      level.push_back({frame->title(), name});
    } else if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
      for (const QAction* title : bar->actions()) level.push_back({title->text(), "the menu"});
    }
  }
  return level;
}

// The entries of `menu`, one level.
std::vector<Keyed> MenuLevel(const QMenu& menu) {
  std::vector<Keyed> level;
  for (const QAction* entry : menu.actions()) {
    if (!entry->isSeparator()) level.push_back({entry->text(), entry->objectName().toStdString()});
  }
  return level;
}

// Every problem of `window` and of each menu of its menu bar, submenus included.
std::vector<std::string> WindowProblems(const QWidget& window) {
  std::vector<std::string> problems = MarkProblems(WindowLevel(window));
  std::function<void(const QMenu&)> check_menu = [&](const QMenu& menu) {
    for (std::string& p : MarkProblems(MenuLevel(menu))) {
      problems.push_back(menu.title().toStdString() + ": " + p);
    }
    for (const QAction* entry : menu.actions()) {
      if (entry->menu() != nullptr) check_menu(*entry->menu());
    }
  };
  for (const QMenuBar* bar : window.findChildren<QMenuBar*>()) {
    for (const QAction* title : bar->actions()) {
      if (title->menu() != nullptr) check_menu(*title->menu());
    }
  }
  return problems;
}

TEST(MarkProblemsTest, FindsSharedLettersAndMarksOnNoLetter) {
  const std::vector<Keyed> level = {
      {"&Open", "a"},   {"Save &As", "b"}, {"&other", "c"},      {"Fish && &Chips", "d"},
      {"& Space", "e"}, {"End&", "f"},     {"&Two &Marks", "g"}, {"No mark", "h"},
  };
  const std::vector<std::string> expected = {
      "Alt+O is both a \"&Open\" and c \"&other\"",
      "e \"& Space\" marks no letter of its caption",
      "f \"End&\" marks no letter of its caption",
      "g \"&Two &Marks\" marks more than one letter",
  };
  EXPECT_EQ(MarkProblems(level), expected);
}

// One window of the program, made for the check.
struct WindowCase {
  const char* id;
  std::function<std::unique_ptr<QWidget>(GuiTest&)> make;
};

class MnemonicsTest : public GuiTest, public ::testing::WithParamInterface<WindowCase> {
 public:
  std::unique_ptr<Form1> Window() { return LoadForm(); }
};

const WindowCase kWindows[] = {
    {"MainWindow",
     [](GuiTest& test) -> std::unique_ptr<QWidget> {
       return static_cast<MnemonicsTest&>(test).Window();
     }},
    {"MoreOptions",
     [](GuiTest&) -> std::unique_ptr<QWidget> {
       return std::make_unique<JoinOptionsDialog>(JoinOptions{});
     }},
    {"Preview",
     [](GuiTest&) -> std::unique_ptr<QWidget> {
       PreviewText text;
       text.problems = {QStringLiteral("/gone.txt: No such file or directory")};
       return std::make_unique<PreviewDialog>(text);
     }},
    {"FailureList",
     [](GuiTest&) -> std::unique_ptr<QWidget> {
       return std::make_unique<FailureListDialog>(QStringLiteral("Weftline"),
                                                  QStringLiteral("Not joined:"),
                                                  QStringList{QStringLiteral("a: gone")});
     }},
};

TEST_P(MnemonicsTest, NoTwoControlsShareALetterAndEachLetterIsInItsCaption) {
  const std::unique_ptr<QWidget> window = GetParam().make(*this);
  const std::vector<std::string> problems = WindowProblems(*window);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  // The check saw the window's controls.
  EXPECT_GT(WindowLevel(*window).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, MnemonicsTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& row) {
                           return std::string(row.param.id);
                         });

}  // namespace
}  // namespace weftline::testing
