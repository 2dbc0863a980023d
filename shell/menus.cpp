#include "shell/menus.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "filelist/list_commands.h"
#include "filelist/list_history.h"
#include "filelist/reorder.h"
#include "shell/form1.h"
#include "shell/list_file_commands.h"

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

// One menu entry: `run` is what choosing it does.
template <class Run>
QAction* AddEntry(QMenu& menu, Form1& form, const char* name, const QString& text,
                  const char* theme_icon, QList<QKeySequence> keys, Run run) {
  auto* action = new QAction(QIcon::fromTheme(QLatin1String(theme_icon)), text, &form);
  action->setObjectName(QLatin1String(name));
  action->setShortcuts(keys);
  QObject::connect(action, &QAction::triggered, &form, run);
  menu.addAction(action);
  return action;
}

// The keys of a list command act only while the list has the focus: in a text box Delete and
// Ctrl+Up keep their own meaning.
void KeysOnlyInList(QAction* action, Form1& form) {
  action->setShortcutContext(Qt::WidgetShortcut);
  form.ListView1->addAction(action);
}

void AddFileMenu(QMenuBar& bar, Form1& form, WindowActions& a) {
  QMenu* m = AddMenu(bar, "menuFile", QStringLiteral("&File"));
  a.add_text_files =
      AddEntry(*m, form, "actionAddTextFiles", QStringLiteral("&Add Text Files…"), "document-open",
               {QKeySequence(Qt::CTRL | Qt::Key_O)}, [&form] { form.PushButton2_Click(); });
  a.add_folder = AddEntry(
      *m, form, "actionAddFolder", QStringLiteral("Add All Text Files In &Folder…"), "folder-open",
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}, [&form] { form.PushButton3_Click(); });
  a.load_samples =
      AddEntry(*m, form, "actionLoadSamples", QStringLiteral("Load &Sample/Example Files"), "", {},
               [&form] { form.PushButton7_Click(); });
  m->addSeparator();
  // A list kept in a file, for a join that comes back week after week.
  ListFileCommands& lists = form.list_files();
  a.open_list =
      AddEntry(*m, form, "actionOpenList", QStringLiteral("&Open List…"), "document-open",
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)}, [&lists] { lists.OpenList(); });
  a.recent_lists = m->addMenu(QIcon::fromTheme(QStringLiteral("document-open-recent")),
                              QStringLiteral("Open &Recent List"));
  a.recent_lists->setObjectName(QStringLiteral("menuOpenRecentList"));
  UseDesktopFont(*a.recent_lists);
  QMenu* recent = a.recent_lists;
  QObject::connect(recent, &QMenu::aboutToShow, recent,
                   [&lists, recent] { lists.FillRecentMenu(*recent); });
  // Filled now too, so that its keys and entries are there before it is first opened.
  lists.FillRecentMenu(*recent);
  a.save_list =
      AddEntry(*m, form, "actionSaveList", QStringLiteral("Save &List…"), "document-save-as",
               {QKeySequence(Qt::CTRL | Qt::Key_S)}, [&lists] { lists.SaveList(); });
  m->addSeparator();
  a.quit = AddEntry(*m, form, "actionQuit", QStringLiteral("&Quit"), "application-exit",
                    {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [&form] { form.close(); });
}

void AddListMenu(QMenuBar& bar, Form1& form, WindowActions& a) {
  QMenu* m = AddMenu(bar, "menuList", QStringLiteral("&List"));
  FileListView& list = *form.ListView1;
  // In a text box the same keys take back typing: the box claims them while it has the focus.
  // Like the list's other commands, they wait while a join or an import runs.
  a.undo = AddEntry(*m, form, "actionUndo", QStringLiteral("U&ndo"), "edit-undo",
                    {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [&form, &list] {
                      if (!form.IsWorkRunning()) UndoListChange(list);
                    });
  a.redo = AddEntry(*m, form, "actionRedo", QStringLiteral("R&edo"), "edit-redo",
                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, [&form, &list] {
                      if (!form.IsWorkRunning()) RedoListChange(list);
                    });
  m->addSeparator();
  a.move_up = AddEntry(*m, form, "actionMoveUp", QStringLiteral("Move &Up"), "go-up",
                       {QKeySequence(Qt::CTRL | Qt::Key_Up)},
                       [&form, &list] { MoveSelectedRowUp(list, form, form.window_host()); });
  a.move_down = AddEntry(*m, form, "actionMoveDown", QStringLiteral("Move &Down"), "go-down",
                         {QKeySequence(Qt::CTRL | Qt::Key_Down)},
                         [&form, &list] { MoveSelectedRowDown(list, form, form.window_host()); });
  a.remove =
      AddEntry(*m, form, "actionRemove", QStringLiteral("&Remove"), "list-remove",
               {QKeySequence(Qt::Key_Delete)}, [&form, &list] { RemoveSelectedRow(list, form); });
  a.clear_list = AddEntry(*m, form, "actionClearList", QStringLiteral("&Clear List"), "edit-clear",
                          {}, [&form, &list] { ClearList(list, form, form.window_host()); });
  m->addSeparator();
  a.sort_by_name =
      AddEntry(*m, form, "actionSortByName", QStringLiteral("&Sort by Name"), "view-sort-ascending",
               {}, [&form, &list] { SortRowsByName(list, form); });
  a.reverse_order = AddEntry(*m, form, "actionReverseOrder", QStringLiteral("Re&verse Order"), "",
                             {}, [&form, &list] { ReverseRowOrder(list, form); });
  a.remove_duplicates =
      AddEntry(*m, form, "actionRemoveDuplicates", QStringLiteral("Remove Dupl&icates"), "", {},
               [&form, &list] { RemoveDuplicateRows(list, form); });
  a.remove_missing =
      AddEntry(*m, form, "actionRemoveMissing", QStringLiteral("Remove &Missing Files"), "", {},
               [&form, &list] { RemoveMissingFileRows(list, form); });
  for (QAction* action : {a.move_up, a.move_down, a.remove}) KeysOnlyInList(action, form);
  list.SetContextMenuActions({a.move_up, a.move_down, a.remove, nullptr, a.clear_list, nullptr,
                              a.sort_by_name, a.reverse_order, a.remove_duplicates,
                              a.remove_missing});
}

// Entries of the Join menu go here.
void AddJoinMenu(QMenuBar& bar, Form1& form, WindowActions& a) {
  QMenu* m = AddMenu(bar, "menuJoin", QStringLiteral("&Join"));
  a.start_joining = AddEntry(
      *m, form, "actionStartJoining", QStringLiteral("&Start Joining"), "media-playback-start",
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
      [&form] { form.PushButton8_Click(); });
  a.stop = AddEntry(*m, form, "actionStop", QStringLiteral("S&top"), "process-stop",
                    {QKeySequence(Qt::Key_Escape)}, [&form] { form.StopRunningWork(); });
  // Enabled only while a join or an import runs (the window keeps it up to date).
  a.stop->setEnabled(false);
  m->addSeparator();
  a.preview = AddEntry(*m, form, "actionPreview", QStringLiteral("&Preview…"), "document-preview",
                       {QKeySequence(Qt::CTRL | Qt::Key_P)}, [&form] { form.ShowPreview(); });
  a.more_options = AddEntry(*m, form, "actionMoreOptions", QStringLiteral("More &Options…"),
                            "preferences-other", {}, [&form] { form.MoreOptions(); });
  m->addSeparator();
  a.open_output_folder =
      AddEntry(*m, form, "actionOpenOutputFolder", QStringLiteral("Open Output &Folder"), "folder",
               {}, [&form] { form.OpenOutputFolder(); });
  a.open_joined_file =
      AddEntry(*m, form, "actionOpenJoinedFile", QStringLiteral("Open &Joined File"),
               "text-x-generic", {}, [&form] { form.OpenJoinedFile(); });
  a.choose_output_folder =
      AddEntry(*m, form, "actionChooseOutputFolder", QStringLiteral("&Choose Output Folder…"),
               "folder-open", {}, [&form] { form.PushButton1_Click(); });
}

void AddHelpMenu(QMenuBar& bar, Form1& form, WindowActions& a) {
  QMenu* m = AddMenu(bar, "menuHelp", QStringLiteral("&Help"));
  a.about = AddEntry(*m, form, "actionAbout", QStringLiteral("&About Weftline"), "help-about", {},
                     [&form] { form.ShowAbout(); });
}

}  // namespace

QMenuBar* BuildMenus(Form1& form, WindowActions& actions) {
  auto* bar = new QMenuBar(&form);
  bar->setObjectName(QStringLiteral("MenuBar"));
  // On a desktop with a global menu the bar would leave the window, and the controls' places
  // below it with it: it stays in the window.
  bar->setNativeMenuBar(false);
  UseDesktopFont(*bar);
  AddFileMenu(*bar, form, actions);
  AddListMenu(*bar, form, actions);
  AddJoinMenu(*bar, form, actions);
  AddHelpMenu(*bar, form, actions);
  UpdateUndoActions(actions, form.ListView1->rows().history(), false);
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
