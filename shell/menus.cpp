#include "shell/menus.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "filelist/file_list_view.h"
#include "filelist/list_history.h"

namespace weftline {

namespace {

// Menus read in the desktop's own face, not in the window's bold Arial.
void UseDesktopFont(QWidget& w) {
  QFont font = QApplication::font(&w);
  font.setResolveMask(QFont::AllPropertiesResolved);
  w.setFont(font);
}

QMenu* AddMenu(QMenuBar& bar, const char* name, const QString& title) {
  QMenu* menu = bar.addMenu(title);
  menu->setObjectName(QLatin1String(name));
  UseDesktopFont(*menu);
  return menu;
}

// Where the entries of the menus go, and what they run.
struct MenuPlace {
  QWidget& window;
  FileListView& list;
  MenuActions& commands;
};

// One menu entry: choosing it runs `command`.
QAction* AddEntry(QMenu& menu, const MenuPlace& place, const char* name, const QString& text,
                  const char* theme_icon, QList<QKeySequence> keys, MenuCommand command) {
  auto* action = new QAction(QIcon::fromTheme(QLatin1String(theme_icon)), text, &place.window);
  action->setObjectName(QLatin1String(name));
  action->setShortcuts(keys);
  MenuActions& commands = place.commands;
  QObject::connect(action, &QAction::triggered, &place.window,
                   [&commands, command] { commands.RunCommand(command); });
  menu.addAction(action);
  return action;
}

// The keys of a list command act only while the list has the focus: in a text box Delete and
// Ctrl+Up keep their own meaning.
void KeysOnlyInList(QAction* action, FileListView& list) {
  action->setShortcutContext(Qt::WidgetShortcut);
  list.addAction(action);
}

void AddFileMenu(QMenuBar& bar, const MenuPlace& p, WindowActions& a) {
  QMenu* m = AddMenu(bar, "menuFile", QStringLiteral("&File"));
  a.add_text_files =
      AddEntry(*m, p, "actionAddTextFiles", QStringLiteral("&Add Text Files…"), "document-open",
               {QKeySequence(Qt::CTRL | Qt::Key_O)}, MenuCommand::kAddTextFiles);
  a.add_folder = AddEntry(
      *m, p, "actionAddFolder", QStringLiteral("Add All Text Files In &Folder…"), "folder-open",
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}, MenuCommand::kAddFolder);
  a.load_samples =
      AddEntry(*m, p, "actionLoadSamples", QStringLiteral("Load &Sample/Example Files"), "", {},
               MenuCommand::kLoadSamples);
  m->addSeparator();
  // A list kept in a file, for a join that comes back week after week.
  a.open_list = AddEntry(*m, p, "actionOpenList", QStringLiteral("&Open List…"), "document-open",
                         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)}, MenuCommand::kOpenList);
  a.recent_lists = m->addMenu(QIcon::fromTheme(QStringLiteral("document-open-recent")),
                              QStringLiteral("Open &Recent List"));
  a.recent_lists->setObjectName(QStringLiteral("menuOpenRecentList"));
  UseDesktopFont(*a.recent_lists);
  QMenu* recent = a.recent_lists;
  MenuActions& commands = p.commands;
  QObject::connect(recent, &QMenu::aboutToShow, recent,
                   [&commands, recent] { commands.FillRecentLists(*recent); });
  // Filled now too, so that its keys and entries are there before it is first opened.
  commands.FillRecentLists(*recent);
  a.save_list = AddEntry(*m, p, "actionSaveList", QStringLiteral("Save &List…"), "document-save-as",
                         {QKeySequence(Qt::CTRL | Qt::Key_S)}, MenuCommand::kSaveList);
  m->addSeparator();
  a.quit = AddEntry(*m, p, "actionQuit", QStringLiteral("&Quit"), "application-exit",
                    {QKeySequence(Qt::CTRL | Qt::Key_Q)}, MenuCommand::kQuit);
}

void AddListMenu(QMenuBar& bar, const MenuPlace& p, WindowActions& a) {
  QMenu* m = AddMenu(bar, "menuList", QStringLiteral("&List"));
  // In a text box the same keys take back typing: the box claims them while it has the focus.
  a.undo = AddEntry(*m, p, "actionUndo", QStringLiteral("U&ndo"), "edit-undo",
                    {QKeySequence(Qt::CTRL | Qt::Key_Z)}, MenuCommand::kUndo);
  a.redo = AddEntry(*m, p, "actionRedo", QStringLiteral("R&edo"), "edit-redo",
                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, MenuCommand::kRedo);
  m->addSeparator();
  a.move_up = AddEntry(*m, p, "actionMoveUp", QStringLiteral("Move &Up"), "go-up",
                       {QKeySequence(Qt::CTRL | Qt::Key_Up)}, MenuCommand::kMoveUp);
  a.move_down = AddEntry(*m, p, "actionMoveDown", QStringLiteral("Move &Down"), "go-down",
                         {QKeySequence(Qt::CTRL | Qt::Key_Down)}, MenuCommand::kMoveDown);
  a.remove = AddEntry(*m, p, "actionRemove", QStringLiteral("&Remove"), "list-remove",
                      {QKeySequence(Qt::Key_Delete)}, MenuCommand::kRemove);
  a.clear_list = AddEntry(*m, p, "actionClearList", QStringLiteral("&Clear List"), "edit-clear", {},
                          MenuCommand::kClearList);
  m->addSeparator();
  a.sort_by_name = AddEntry(*m, p, "actionSortByName", QStringLiteral("&Sort by Name"),
                            "view-sort-ascending", {}, MenuCommand::kSortByName);
  a.reverse_order = AddEntry(*m, p, "actionReverseOrder", QStringLiteral("Re&verse Order"), "", {},
                             MenuCommand::kReverseOrder);
  a.remove_duplicates =
      AddEntry(*m, p, "actionRemoveDuplicates", QStringLiteral("Remove Dupl&icates"), "", {},
               MenuCommand::kRemoveDuplicates);
  a.remove_missing = AddEntry(*m, p, "actionRemoveMissing", QStringLiteral("Remove &Missing Files"),
                              "", {}, MenuCommand::kRemoveMissing);
  for (QAction* action : {a.move_up, a.move_down, a.remove}) KeysOnlyInList(action, p.list);
  p.list.SetContextMenuActions({a.move_up, a.move_down, a.remove, nullptr, a.clear_list, nullptr,
                                a.sort_by_name, a.reverse_order, a.remove_duplicates,
                                a.remove_missing});
}

// Entries of the Join menu go here.
void AddJoinMenu(QMenuBar& bar, const MenuPlace& p, WindowActions& a) {
  QMenu* m = AddMenu(bar, "menuJoin", QStringLiteral("&Join"));
  a.start_joining = AddEntry(
      *m, p, "actionStartJoining", QStringLiteral("&Start Joining"), "media-playback-start",
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
      MenuCommand::kStartJoining);
  a.stop = AddEntry(*m, p, "actionStop", QStringLiteral("S&top"), "process-stop",
                    {QKeySequence(Qt::Key_Escape)}, MenuCommand::kStop);
  // Enabled only while a join or an import runs (the window keeps it up to date).
  a.stop->setEnabled(false);
  m->addSeparator();
  a.preview = AddEntry(*m, p, "actionPreview", QStringLiteral("&Preview…"), "document-preview",
                       {QKeySequence(Qt::CTRL | Qt::Key_P)}, MenuCommand::kPreview);
  a.more_options = AddEntry(*m, p, "actionMoreOptions", QStringLiteral("More &Options…"),
                            "preferences-other", {}, MenuCommand::kMoreOptions);
  m->addSeparator();
  a.open_output_folder =
      AddEntry(*m, p, "actionOpenOutputFolder", QStringLiteral("Open Output &Folder"), "folder", {},
               MenuCommand::kOpenOutputFolder);
  a.open_joined_file = AddEntry(*m, p, "actionOpenJoinedFile", QStringLiteral("Open &Joined File"),
                                "text-x-generic", {}, MenuCommand::kOpenJoinedFile);
  a.choose_output_folder =
      AddEntry(*m, p, "actionChooseOutputFolder", QStringLiteral("&Choose Output Folder…"),
               "folder-open", {}, MenuCommand::kChooseOutputFolder);
}

void AddHelpMenu(QMenuBar& bar, const MenuPlace& p, WindowActions& a) {
  QMenu* m = AddMenu(bar, "menuHelp", QStringLiteral("&Help"));
  a.about = AddEntry(*m, p, "actionAbout", QStringLiteral("&About Weftline"), "help-about", {},
                     MenuCommand::kAbout);
}

}  // namespace

QMenuBar* BuildMenus(QWidget& window, FileListView& list, MenuActions& commands,
                     WindowActions& actions) {
  auto* bar = new QMenuBar(&window);
  bar->setObjectName(QStringLiteral("MenuBar"));
  // On a desktop with a global menu the bar would leave the window, and the controls' places
  // below it with it: it stays in the window.
  bar->setNativeMenuBar(false);
  UseDesktopFont(*bar);
  const MenuPlace place{window, list, commands};
  AddFileMenu(*bar, place, actions);
  AddListMenu(*bar, place, actions);
  AddJoinMenu(*bar, place, actions);
  AddHelpMenu(*bar, place, actions);
  UpdateUndoActions(actions, list.rows().history(), false);
  return bar;
}

void UpdateUndoActions(const WindowActions& actions, const ListHistory& history,
                       bool work_running) {
  if (actions.undo == nullptr || actions.redo == nullptr) return;
  // Runs at every change of the pointer, once a file during a join: the text is made anew only
  // when the step it names has changed.
  const auto name = [](QAction& action, const char* what, const QString& step) {
    if (action.data().toString() == step && !action.text().isEmpty()) return;
    action.setData(step);
    // The step's name is shown as it is: an "&" in it is no shortcut.
    QString shown = step;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    action.setText(step.isEmpty() ? QString::fromLatin1(what)
                                  : QString::fromLatin1(what) + ' ' + shown);
  };
  // Move Up and Remove have taken U and R.
  name(*actions.undo, "U&ndo", history.UndoName());
  name(*actions.redo, "R&edo", history.RedoName());
  actions.undo->setEnabled(history.CanUndo() && !work_running);
  actions.redo->setEnabled(history.CanRedo() && !work_running);
}

}  // namespace weftline
