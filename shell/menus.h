#pragma once

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace weftline {

class FileListView;
class ListHistory;

// A command that a menu entry runs.
enum class MenuCommand {
  // File
  kAddTextFiles,
  kAddFolder,
  kLoadSamples,
  kOpenList,
  kSaveList,
  kQuit,
  // List
  kUndo,
  kRedo,
  kMoveUp,
  kMoveDown,
  kRemove,
  kClearList,
  kSortByName,
  kReverseOrder,
  kRemoveDuplicates,
  kRemoveMissing,
  // Join
  kStartJoining,
  kStop,
  kPreview,
  kMoreOptions,
  kOpenOutputFolder,
  kOpenJoinedFile,
  kChooseOutputFolder,
  // Help
  kAbout,
};

// What the menus ask of the window.
class MenuActions {
 public:
  virtual ~MenuActions() = default;
  // Runs `command`, as its entry or its keys ask.
  virtual void RunCommand(MenuCommand command) = 0;
  // Fills `menu` with the recent saved lists, each entry opening its list.
  virtual void FillRecentLists(QMenu& menu) = 0;
};

// The commands of the window's menus. Each action's objectName is "action" followed by its
// member's name in CamelCase (actionAddTextFiles, actionStop, ...).
struct WindowActions {
  // File
  QAction* add_text_files = nullptr;
  QAction* add_folder = nullptr;
  QAction* load_samples = nullptr;
  QAction* open_list = nullptr;
  QAction* save_list = nullptr;
  // The recent saved lists, filled each time it opens.
  QMenu* recent_lists = nullptr;
  QAction* quit = nullptr;
  // List (also the list's right-click menu, but for Undo and Redo)
  QAction* undo = nullptr;
  QAction* redo = nullptr;
  QAction* move_up = nullptr;
  QAction* move_down = nullptr;
  QAction* remove = nullptr;
  QAction* clear_list = nullptr;
  QAction* sort_by_name = nullptr;
  QAction* reverse_order = nullptr;
  QAction* remove_duplicates = nullptr;
  QAction* remove_missing = nullptr;
  // Join
  QAction* start_joining = nullptr;
  QAction* stop = nullptr;
  QAction* preview = nullptr;
  QAction* more_options = nullptr;
  QAction* open_output_folder = nullptr;
  QAction* open_joined_file = nullptr;
  QAction* choose_output_folder = nullptr;
  // Help
  QAction* about = nullptr;
};

// Builds the menu bar of `window`, every entry running its command through `commands`, and
// gives `list` its right-click menu; the keys of the list's row commands act only in `list`.
// Returns the bar, a child of `window` not yet placed.
QMenuBar* BuildMenus(QWidget& window, FileListView& list, MenuActions& commands,
                     WindowActions& actions);

// Names the steps that Undo and Redo would take ("Undo Clear List") and enables them when there
// are any and no join or import runs (`work_running`).
void UpdateUndoActions(const WindowActions& actions, const ListHistory& history, bool work_running);

}  // namespace weftline
