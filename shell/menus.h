#pragma once

class QAction;
class QMenu;
class QMenuBar;

namespace weftline {

class Form1;
class ListHistory;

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

// Builds the menu bar of `form`, every entry wired to the command it names (through the
// handler of its button where that handler does more, such as naming the step of the list's
// history), and gives the list its right-click menu. Returns the bar, a child of `form` not yet
// placed.
QMenuBar* BuildMenus(Form1& form, WindowActions& actions);

// Names the steps that Undo and Redo would take ("Undo Clear List") and enables them when there
// are any and no join or import runs (`work_running`).
void UpdateUndoActions(const WindowActions& actions, const ListHistory& history, bool work_running);

}  // namespace weftline
