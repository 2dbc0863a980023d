#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/start_joining.h"
#include "filelist/file_list_view.h"
#include "shell/gate_frame.h"
#include "shell/hover.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/running_work_tracker.h"
#include "shell/settings_store.h"
#include "shell/skin.h"
#include "shell/window_boxes.h"
#include "shell/window_join_front.h"
#include "shell/window_join_run.h"
#include "shell/window_layout.h"
#include "shell/window_pointer.h"

namespace weftline {

class Dialogs;
class ListDrop;
class ListFileCommands;
class StatusLine;
class WindowPlacement;

// The main window. It owns the controls (each control's objectName is its member's name) and
// hands each event to the command or subsystem that handles it; its menus reach the commands
// through MenuActions.
class Form1 : public QWidget, public BusyState, private MenuActions {
  Q_OBJECT

 public:
  // `program_folder` holds the files beside the program (x/o.cjs, HAND-M.CUR, Samples/).
  explicit Form1(Dialogs& dialogs, QString program_folder, QWidget* parent = nullptr);
  ~Form1() override;

  // Start-up: skin, titles, icon, pointer image, sample list, the list's column and every
  // option restored from the settings. Failures are reported and the next step runs.
  void Form_Load();

  // The buttons' events, each handed to its command (which reports under the handler's name):
  // "..." ChooseOutputFolder, Add Text Files AddTextFiles, Add All Text Files In Folder
  // AddAllTextFilesInFolder, Move Up MoveSelectedRowUp, Move Down MoveSelectedRowDown, Clear
  // List ClearList, Load Sample/Example Files LoadSampleFiles, Start Joining
  // StartJoiningCommand::Run. The menus run the same commands, through these handlers where a
  // handler does more than call its command.
  void PushButton1_Click();
  void PushButton2_Click();
  void PushButton3_Click();
  void PushButton4_Click();
  void PushButton5_Click();
  void PushButton6_Click();
  void PushButton7_Click();
  JoinOutcome PushButton8_Click();

  // The commands that only the menus offer.
  void ShowPreview();
  void MoreOptions();
  void OpenOutputFolder();
  void OpenJoinedFile();
  void ShowAbout();
  // Says once, in a box and on standard error, that the settings file was set aside because
  // it is no regular file; does nothing while the file is in use.
  void WarnIfSettingsSetAside();

  // Files and folders named on the command line: each made absolute (from the current folder)
  // and added as a drop adds it, in the order given (a saved list's rows where it stands). The
  // paths that do not exist are named together in one message at the end.
  void OpenPaths(const std::vector<std::string>& paths);

  // The join's further options that the next join and preview use, and the status line's
  // notice of them.
  void UseJoinOptions(const JoinOptions& options);
  JoinOptions join_options() const { return join_request_->Options(); }

  // The title of message boxes that give none of their own.
  const QString& ApplicationTitle() const { return application_title_; }
  const QString& ProgramFolder() const { return program_folder_; }
  Dialogs& dialogs() { return dialogs_; }
  SettingsStore& settings() { return settings_; }
  SkinFramework& skin() { return skin_; }

  // The window's pointer setting: 0 default, 1 arrow, 11 busy, 99 custom.
  int MousePointer() const { return pointer_.value(); }
  void SetMousePointer(int value) { pointer_.Set(value); }
  WindowPointer& pointer() { return pointer_; }
  // The drop target over ListView1.
  ListDrop& list_drop() { return *list_drop_; }
  // Save List, Open List and the recent lists.
  ListFileCommands& list_files() { return *list_files_; }
  bool IsBusy() const override { return pointer_.IsBusy(); }
  bool IsJoining() const { return start_joining_.joining(); }
  // Stops every running join and import at its next yield: a join keeps the whole files or
  // rows written and says "Stopped.", an import keeps the rows added. Nothing when none runs.
  void StopRunningWork();
  // True while a join or an import runs, or the pointer says busy: Stop has something to stop.
  bool IsWorkRunning() const;

  // Builds the list of sample files at a first start and returns the value to store as
  // "Snapshot" (by default the sample folder beside the program is listed).
  void SetSampleListBuilder(std::function<std::string()> builder) {
    build_sample_list_ = std::move(builder);
  }
  // What closing the window does once no work runs: ends the program (the default quits the
  // event loop).
  void SetExitHandler(std::function<void()> handler) { exit_program_ = std::move(handler); }
  // The pause between yields of a join (20 ms by default; 0 in tests).
  void SetYieldInterval(std::chrono::nanoseconds interval) { work_->SetYieldInterval(interval); }
  // The window as the engine and the folder services see it: its event pump, which tracks the
  // running work; its boxes, where every command's reports and messages go; what a join reads
  // from it; where a join's progress shows; and these parts as one run of Start Joining uses
  // them.
  RunningWorkTracker& work() { return *work_; }
  WindowBoxes& boxes() { return *boxes_; }
  WindowJoinRequest& join_request() { return *join_request_; }
  WindowProgress& progress() { return *progress_; }
  WindowJoinRun::Window join_run_parts();

  // The menu bar above the controls, and the status line below them.
  QMenuBar* MenuBar = nullptr;
  StatusLine* StatusLine1 = nullptr;
  const WindowActions& actions() const { return actions_; }
  // The area below the menu bar that holds the controls, above the status line, in the
  // window's coordinates: the controls' places are given relative to it.
  QRect ClientArea() const;
  // Everything below the menu bar: the controls and the status line. The skin dresses it.
  QWidget* WindowBody() const { return body_; }
  // The controls between the list and Start Joining, which scroll when the window is too low
  // to show them whole.
  QScrollArea* ControlsArea() const { return controls_area_; }
  // The window's size at start, before any stored size: the layout table's, grown with a large
  // desktop font, within the screen's available area.
  QSize DefaultSize() const { return default_size_; }
  // How much the window's fonts and layout grew for a large desktop font.
  const LayoutScale& layout_scale() const { return scale_; }
  // Keeps the window's place and the list column's width in the settings.
  WindowPlacement& placement() { return *placement_; }

  // The controls.
  FileListView* ListView1 = nullptr;
  QPushButton* PushButton1 = nullptr;
  QPushButton* PushButton2 = nullptr;
  QPushButton* PushButton3 = nullptr;
  QPushButton* PushButton4 = nullptr;
  QPushButton* PushButton5 = nullptr;
  QPushButton* PushButton6 = nullptr;
  QPushButton* PushButton7 = nullptr;
  QPushButton* PushButton8 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QGroupBox* Frame2 = nullptr;
  GateFrame* Frame3 = nullptr;
  QGroupBox* Frame4 = nullptr;
  QRadioButton* Option1 = nullptr;
  QRadioButton* Option2 = nullptr;
  QRadioButton* Option3 = nullptr;
  QRadioButton* Option4 = nullptr;
  QRadioButton* Option5 = nullptr;
  QRadioButton* Option6 = nullptr;
  QRadioButton* Option7 = nullptr;
  QCheckBox* Check1 = nullptr;
  QCheckBox* Check2 = nullptr;
  QLineEdit* Text1 = nullptr;
  QLineEdit* Text2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  // The option controls as the option handlers see them.
  OptionControls option_controls() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Ends the program when the window was closed and no work runs any more.
  void EndIfClosed();
  void CreateControls();
  void AddMenuBarAndStatusLine();
  // Accessible names and descriptions for screen readers, where a caption says too little.
  void DescribeControls();
  // Shrinks and moves the window, if needed, so that it lies within its screen's available
  // area with its frame.
  void KeepOnScreen();
  // Stop is enabled while work runs; what running work would ignore (Preview, Undo, Open List,
  // the list's commands, Start Joining during a join) is disabled while it runs.
  void UpdateRunningActions();
  // MenuActions
  void RunCommand(MenuCommand command) override;
  void FillRecentLists(QMenu& menu) override;
  void ConnectEvents();
  void WatchPointerMoves();

  Dialogs& dialogs_;
  QString program_folder_;
  QString application_title_;
  SettingsStore settings_;
  SkinFramework skin_;
  WindowPointer pointer_;
  // One checked option each: the join direction (Option1, Option2) and the separator
  // (Option3 .. Option7).
  QButtonGroup* direction_group_ = nullptr;
  QButtonGroup* separator_group_ = nullptr;
  HoverPointer* hover_ = nullptr;
  ListDrop* list_drop_ = nullptr;
  ListFileCommands* list_files_ = nullptr;
  StartJoiningCommand start_joining_;
  std::unique_ptr<RunningWorkTracker> work_;
  std::unique_ptr<WindowBoxes> boxes_;
  std::unique_ptr<WindowJoinRequest> join_request_;
  std::unique_ptr<WindowProgress> progress_;
  std::function<std::string()> build_sample_list_;
  std::function<void()> exit_program_;
  WindowActions actions_;
  LayoutScale scale_;
  QWidget* body_ = nullptr;
  ControlsScrollArea* controls_area_ = nullptr;
  QSize default_size_;
  WindowPlacement* placement_ = nullptr;
  bool shown_before_ = false;
  // The window was closed while work ran: the program ends once it has stopped.
  bool closed_ = false;
  // Shown when a user's change of an option cannot be saved.
  SettingsWriteWarning settings_warning_;
};

}  // namespace weftline
