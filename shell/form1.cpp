#include "shell/form1.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <limits>

#include "common/paths.h"
#include "filelist/list_commands.h"
#include "filelist/list_drop.h"
#include "filelist/reorder.h"
#include "folders/path_list.h"
#include "folders/sample_files.h"
#include "shell/add_all_command.h"
#include "shell/add_text_files.h"
#include "shell/app_title.h"
#include "shell/desktop_commands.h"
#include "shell/dialogs.h"
#include "shell/join_options_dialog.h"
#include "shell/list_file_commands.h"
#include "shell/output_folder.h"
#include "shell/preview_dialog.h"
#include "shell/sample_files_command.h"
#include "shell/status_line.h"

namespace weftline {

Form1::Form1(Dialogs& dialogs, QString program_folder, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      program_folder_(std::move(program_folder)),
      application_title_(QString::fromLatin1(kProductName)),
      pointer_(*this),
      settings_warning_(
          dialogs_, this, [this] { return application_title_; }, settings_) {
  CreateControls();
  work_ = std::make_unique<RunningWorkTracker>(this, [this](bool running) {
    StatusLine1->HoldLookUps(running);
    UpdateRunningActions();
    // Once the work has wound down, a window closed meanwhile ends the program.
    if (!running) QTimer::singleShot(0, this, [this] { EndIfClosed(); });
  });
  boxes_ = std::make_unique<WindowBoxes>(
      this, dialogs_, [this] { return application_title_; }, *work_);
  join_request_ = std::make_unique<WindowJoinRequest>(ListView1->rows(), option_controls());
  progress_ = std::make_unique<WindowProgress>(*ProgressBar1, pointer_);
  build_sample_list_ = [this] { return BuildSampleList(program_folder_.toStdString(), *work_); };
  // Every setting is already saved: leaving the event loop ends the program.
  exit_program_ = [] { QCoreApplication::quit(); };
  ConnectEvents();
  AddMenuBarAndStatusLine();
  WatchPointerMoves();
}

Form1::~Form1() {
  // The controls' handlers use the settings store and the pointer: let the controls go first.
  qDeleteAll(findChildren<QObject*>(Qt::FindDirectChildrenOnly));
}

OptionControls Form1::option_controls() const {
  OptionControls c;
  c.vertical = Option1;
  c.horizontal = Option2;
  c.separators = {Option3, Option4, Option5, Option6, Option7};
  c.add_enter = Check1;
  c.remove_blank = Check2;
  c.custom_separator = Text1;
  c.output_folder = Text2;
  c.enter_options = Frame3;
  return c;
}

void Form1::UpdateRunningActions() {
  if (actions_.stop != nullptr) actions_.stop->setEnabled(IsWorkRunning());
  if (actions_.preview != nullptr) actions_.preview->setEnabled(!IsWorkRunning());
  UpdateUndoActions(actions_, ListView1->rows().history(), IsWorkRunning());
  // A control that would do nothing now looks so. Start Joining waits for the join under way
  // (an import lets one start); the list's own commands wait while the pointer is busy, through
  // a join or a folder import; Open List waits for any running work, as Undo does.
  const auto enable = [](auto* control, bool enabled) {
    if (control != nullptr) control->setEnabled(enabled);
  };
  enable(PushButton8, !IsJoining());
  enable(actions_.start_joining, !IsJoining());
  for (QPushButton* button : {PushButton4, PushButton5, PushButton6}) enable(button, !IsBusy());
  for (QAction* action : {actions_.move_up, actions_.move_down, actions_.remove,
                          actions_.clear_list, actions_.sort_by_name, actions_.reverse_order,
                          actions_.remove_duplicates, actions_.remove_missing}) {
    enable(action, !IsBusy());
  }
  enable(actions_.open_list, !IsWorkRunning());
}

void Form1::ConnectEvents() {
  ConnectOptionHandlers(option_controls(), settings_, settings_warning_);
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
  connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
  connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
  connect(PushButton8, &QPushButton::clicked, this, [this] { PushButton8_Click(); });
  list_drop_ = new ListDrop(*ListView1, ListView1->rows(), *work_, *boxes_);
  list_drop_->SetNoteHandler([this](const QString& note) { StatusLine1->ShowNote(note); });
  list_files_ =
      new ListFileCommands({dialogs_, this, [this] { return application_title_; }, settings_,
                            ListView1->rows(), [this] { return IsWorkRunning(); },
                            [this](const QString& note) { StatusLine1->ShowNote(note); }},
                           this);
  list_drop_->SetListReader(
      [this](const std::string& path) { return list_files_->RowsOfListFile(path); });
  connect(&ListView1->rows().history(), &ListHistory::changed, this,
          [this] { UpdateRunningActions(); });
  connect(list_drop_, &ListDrop::importNote, this,
          [this](const QString& note) { StatusLine1->SetImportNote(note); });
  // A move over the list resets the window's pointer unless busy; a row click shows drag.ico.
  ListView1->SetWindowPointer(&pointer_);
  ListView1->SetDragPointerFile(program_folder_ + QStringLiteral("/drag.ico"));
  connect(ListView1, &FileListView::deleteKeyPressed, this,
          [this] { RemoveSelectedRow(*ListView1, *this); });
  connect(ListView1, &FileListView::listDoubleClicked, this,
          [this] { RemoveSelectedRow(*ListView1, *this); });
}

void Form1::WatchPointerMoves() {
  hover_ = new HoverPointer(pointer_, this);
  // Every control keeps its mouse moves to itself, so that a move over a control without a
  // pointer rule (the check boxes, Text2, the progress bar, the list) changes nothing. Moves over
  // the free area between them reach the window.
  for (QWidget* w : std::initializer_list<QWidget*>{
           MenuBar,     StatusLine1, ListView1,   PushButton1, PushButton2, PushButton3,
           PushButton4, PushButton5, PushButton6, PushButton7, PushButton8, Frame1,
           Frame2,      Frame3,      Frame4,      Option1,     Option2,     Option3,
           Option4,     Option5,     Option6,     Option7,     Check1,      Check2,
           Text1,       Text2,       ProgressBar1}) {
    w->setAttribute(Qt::WA_NoMousePropagation);
  }
  hover_->Watch(this, WindowPointer::kDefault);
  // The menu bar and the status line are free area too: the hand of a button ends there.
  for (QWidget* w : std::initializer_list<QWidget*>{MenuBar, StatusLine1}) {
    hover_->Watch(w, WindowPointer::kDefault);
  }
  for (QWidget* w :
       std::initializer_list<QWidget*>{Frame1, Frame2, Frame3, Frame4, Option1, Option2, Option3,
                                       Option4, Option5, Option6, Option7, Text1}) {
    hover_->Watch(w, WindowPointer::kDefault);
  }
  for (QWidget* w :
       std::initializer_list<QWidget*>{PushButton1, PushButton2, PushButton3, PushButton4,
                                       PushButton5, PushButton6, PushButton7, PushButton8}) {
    hover_->Watch(w, WindowPointer::kCustom);
  }
}

void Form1::PushButton1_Click() { ChooseOutputFolder(dialogs_, this, settings_, *Text2, *boxes_); }

// These commands change no option control, and the walk and the codec let events run: an
// option clicked meanwhile is the user's change, with the warning as its only report.
void Form1::PushButton2_Click() {
  const ListHistory::Step step(ListView1->rows().history(), QStringLiteral("Add Text Files"));
  AddTextFiles(dialogs_, this, application_title_, settings_, ListView1->rows(), *boxes_);
}

void Form1::PushButton3_Click() {
  const ListHistory::Step step(ListView1->rows().history(),
                               QStringLiteral("Add All Text Files In Folder"));
  const std::optional<std::string> note = AddAllTextFilesInFolder(
      {dialogs_, this, application_title_, settings_, pointer_, ListView1->rows(), *work_, *boxes_,
       [this](const QString& found) { StatusLine1->ShowNote(found); }, join_options().decompress});
  if (note) StatusLine1->SetImportNote(QString::fromStdString(*note));
}

void Form1::PushButton7_Click() {
  const ListHistory::Step step(ListView1->rows().history(),
                               QStringLiteral("Load Sample/Example Files"));
  LoadSampleFiles(
      {dialogs_, this, application_title_, program_folder_, settings_, ListView1->rows(), *work_},
      *boxes_);
}

void Form1::PushButton4_Click() { MoveSelectedRowUp(*ListView1, *this, *boxes_); }

void Form1::PushButton5_Click() { MoveSelectedRowDown(*ListView1, *this, *boxes_); }

void Form1::PushButton6_Click() { ClearList(*ListView1, *this, *boxes_); }

WindowJoinRun::Window Form1::join_run_parts() {
  return {*work_, *boxes_, *join_request_, *progress_,
          [this](const JoinSummary& join) { StatusLine1->ShowJoin(join); }};
}

JoinOutcome Form1::PushButton8_Click() {
  // A second start while one runs is only refused.
  if (IsJoining())
    return start_joining_.Run({*join_request_, *progress_, *work_, *boxes_, *boxes_});
  // The run tells the status line what it made; the window words it for the output file of
  // the folder as it stands and the rows there are now.
  WindowJoinRun run(join_run_parts(),
                    JoinedFilePath(Text2->text(), join_options().output_name).toStdString(),
                    ListView1->rows().RowCount());
  // From the start: the run may yield before it shows the hourglass.
  actions_.stop->setEnabled(true);
  actions_.preview->setEnabled(false);
  const JoinOutcome outcome = start_joining_.Run(run.front());
  run.End();
  UpdateRunningActions();
  EndIfClosed();
  return outcome;
}

void Form1::RunCommand(MenuCommand command) {
  FileListView& list = *ListView1;
  switch (command) {
    case MenuCommand::kAddTextFiles:
      return PushButton2_Click();
    case MenuCommand::kAddFolder:
      return PushButton3_Click();
    case MenuCommand::kLoadSamples:
      return PushButton7_Click();
    case MenuCommand::kOpenList:
      return list_files_->OpenList();
    case MenuCommand::kSaveList:
      return list_files_->SaveList();
    case MenuCommand::kQuit:
      close();
      return;
    // Like the list's other commands, Undo and Redo wait while a join or an import runs.
    case MenuCommand::kUndo:
      if (!IsWorkRunning()) UndoListChange(list);
      return;
    case MenuCommand::kRedo:
      if (!IsWorkRunning()) RedoListChange(list);
      return;
    case MenuCommand::kMoveUp:
      return PushButton4_Click();
    case MenuCommand::kMoveDown:
      return PushButton5_Click();
    case MenuCommand::kRemove:
      return RemoveSelectedRow(list, *this);
    case MenuCommand::kClearList:
      return PushButton6_Click();
    case MenuCommand::kSortByName:
      return SortRowsByName(list, *this);
    case MenuCommand::kReverseOrder:
      return ReverseRowOrder(list, *this);
    case MenuCommand::kRemoveDuplicates:
      return RemoveDuplicateRows(list, *this);
    case MenuCommand::kRemoveMissing:
      return RemoveMissingFileRows(list, *this);
    case MenuCommand::kStartJoining:
      PushButton8_Click();
      return;
    case MenuCommand::kStop:
      return StopRunningWork();
    case MenuCommand::kPreview:
      return ShowPreview();
    case MenuCommand::kMoreOptions:
      return MoreOptions();
    case MenuCommand::kOpenOutputFolder:
      return OpenOutputFolder();
    case MenuCommand::kOpenJoinedFile:
      return OpenJoinedFile();
    case MenuCommand::kChooseOutputFolder:
      return PushButton1_Click();
    case MenuCommand::kAbout:
      return ShowAbout();
  }
}

void Form1::FillRecentLists(QMenu& menu) { list_files_->FillRecentMenu(menu); }

void Form1::ShowPreview() {
  // Like the list commands, the preview does nothing while a join or an import runs.
  if (IsWorkRunning()) return;
  PreviewJoinCommand(dialogs_, this, *join_request_, *work_, *boxes_);
}

void Form1::MoreOptions() {
  ChooseMoreOptions(dialogs_, this, settings_, settings_warning_, join_options(),
                    Option2->isChecked(),
                    [this](const JoinOptions& options) { UseJoinOptions(options); });
}

void Form1::OpenOutputFolder() {
  weftline::OpenOutputFolder(dialogs_, this, application_title_, Text2->text());
}

void Form1::OpenJoinedFile() {
  weftline::OpenJoinedFile(dialogs_, this, application_title_, Text2->text(),
                           join_options().output_name);
}

void Form1::ShowAbout() { weftline::ShowAbout(dialogs_, this, settings_.FileName()); }

void Form1::WarnIfSettingsSetAside() {
  const std::string& reason = settings_.set_aside_reason();
  if (reason.empty()) return;
  const QString file = settings_.FileName();
  std::fprintf(stderr, "weftline: %s: %s; using the default options and saving none\n",
               file.toLocal8Bit().constData(), reason.c_str());
  dialogs_.Message(this,
                   QStringLiteral("Your options cannot be kept: the settings file is no regular "
                                  "file.\n%1: %2\n\nWeftline uses its default options this "
                                  "time and saves none. Remove or replace that file to keep your "
                                  "options from now on.")
                       .arg(file, QString::fromStdString(reason)),
                   application_title_, MessageIcon::kWarning, MessageButtons::kOk);
}

void Form1::OpenPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> found;
  QStringList missing;
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  for (const std::string& given : paths) {
    if (given.empty()) continue;
    std::string absolute = WithoutTrailingSeparators(AbsolutePathFrom(here, given));
    if (IsFileGone(absolute)) {
      missing << QString::fromStdString(absolute);
    } else {
      found.push_back(std::move(absolute));
    }
  }
  {
    const ListHistory::Step step(ListView1->rows().history(),
                                 QStringLiteral("Add Files Named at Start-Up"));
    const int before = ListView1->rows().RowCount();
    list_drop_->AddPaths(found);
    // A saved list that adds nothing has said why.
    if (!found.empty() && ListView1->rows().RowCount() == before &&
        std::none_of(found.begin(), found.end(),
                     [](const std::string& path) { return HasPathListExtension(path); })) {
      StatusLine1->ShowNote(QStringLiteral("No files to add in the folders named at start-up"));
    }
  }
  if (missing.isEmpty()) return;
  const QString intro = missing.size() == 1
                            ? QStringLiteral("This file or folder does not exist:")
                            : QStringLiteral("These files or folders do not exist:");
  dialogs_.Message(this, intro + QLatin1Char('\n') + missing.join(QLatin1Char('\n')),
                   application_title_, MessageIcon::kWarning, MessageButtons::kOk);
}

void Form1::UseJoinOptions(const JoinOptions& options) {
  join_request_->SetJoinOptions(options);
  StatusLine1->SetOptionsNotice(OptionsNoticeText(options));
}

void Form1::StopRunningWork() { work_->RequestStop(); }

bool Form1::IsWorkRunning() const { return IsJoining() || IsBusy() || work_->IsWorkRunning(); }

void Form1::closeEvent(QCloseEvent* event) {
  // Closing cannot be refused and asks nothing; everything was saved as it changed. Work under
  // way is stopped as Stop does, keeping whole files or rows, and the program ends once it has
  // wound down.
  event->accept();
  closed_ = true;
  if (IsWorkRunning()) {
    work_->StopForClosing();
    return;
  }
  EndIfClosed();
}

void Form1::EndIfClosed() {
  if (!closed_ || IsWorkRunning()) return;
  closed_ = false;
  if (exit_program_) exit_program_();
}

}  // namespace weftline
