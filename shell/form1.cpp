#include "shell/form1.h"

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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "common/paths.h"
#include "filelist/list_commands.h"
#include "filelist/list_drop.h"
#include "filelist/reorder.h"
#include "folders/sample_files.h"
#include "shell/add_all_command.h"
#include "shell/add_text_files.h"
#include "shell/app_title.h"
#include "shell/desktop_commands.h"
#include "shell/dialogs.h"
#include "shell/join_options_dialog.h"
#include "shell/output_folder.h"
#include "shell/preview_dialog.h"
#include "shell/sample_files_command.h"
#include "shell/status_line.h"

namespace weftline {

namespace {

// The layout is drawn in twips; 15 twips are one pixel.
QRect Twips(int left, int top, int width, int height) {
  const auto px = [](int twips) { return (twips * 2 + 15) / 30; };
  return QRect(px(left), px(top), px(width), px(height));
}

// A push button whose caption wraps onto more lines when it is taller than wide.
class WrappingPushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    style()->drawItemText(&painter, area, Qt::AlignCenter | Qt::TextWordWrap, palette(),
                          isEnabled(), caption, QPalette::ButtonText);
  }
};

template <class Widget>
Widget* Make(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* w = new Widget(caption, parent);
  w->setObjectName(QLatin1String(name));
  w->setGeometry(geometry);
  return w;
}

// Widens an option or check box whose caption would be cut, as far as its frame allows.
void FitCaption(QWidget* w) {
  const int wanted = w->sizeHint().width() + 2;
  if (wanted <= w->width()) return;
  const int room = w->parentWidget()->width() - w->x() - 4;
  w->resize(std::min(wanted, room), w->height());
}

}  // namespace

Form1::Form1(Dialogs& dialogs, QString program_folder, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      program_folder_(std::move(program_folder)),
      application_title_(QString::fromLatin1(kProductName)),
      pointer_(*this),
      settings_warning_(
          dialogs_, this, [this] { return application_title_; }, settings_) {
  CreateControls();
  window_host_ = std::make_unique<WindowHost>(
      WindowHost::Context{this, &ListView1->rows(), option_controls(), ProgressBar1, &pointer_,
                          &dialogs_, [this] { return application_title_; },
                          [this](bool running) { StatusLine1->HoldLookUps(running); }});
  build_sample_list_ = [this] {
    return BuildSampleList(program_folder_.toStdString(), *window_host_);
  };
  exit_program_ = [this] {
    // A join or a folder walk in the middle of its run cannot be unwound from here; every
    // setting is already saved, so the program may simply stop.
    if (IsJoining() || IsBusy()) {
      std::fflush(nullptr);
      std::_Exit(EXIT_SUCCESS);
    }
    QCoreApplication::quit();
  };
  ConnectEvents();
  AddMenuBarAndStatusLine();
  WatchPointerMoves();
}

Form1::~Form1() {
  // The controls' handlers use the settings store and the pointer: let the controls go first.
  qDeleteAll(findChildren<QObject*>(Qt::FindDirectChildrenOnly));
}

void Form1::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  setFixedSize(536, 674);
  QFont window_font(QStringLiteral("Arial"));
  window_font.setPointSizeF(9);
  window_font.setBold(true);
  setFont(window_font);
  QFont button_font = window_font;
  button_font.setPointSizeF(11.25);

  ListView1 = new FileListView(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setGeometry(Twips(120, 120, 6840, 2535));
  ListView1->setToolTip(QStringLiteral(
      "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
      "of window to reveal full names."));

  auto button = [&](const char* name, const char* caption, QRect geometry,
                    QWidget* parent) -> QPushButton* {
    auto* b = Make<QPushButton>(parent, name, QString::fromLatin1(caption), geometry);
    b->setFont(button_font);
    return b;
  };
  auto tall_button = [&](const char* name, const char* caption, QRect geometry) {
    auto* b = Make<WrappingPushButton>(this, name, QString::fromLatin1(caption), geometry);
    b->setFont(button_font);
    return b;
  };
  PushButton4 = tall_button("PushButton4", "Move Up", Twips(7080, 120, 840, 1200));
  PushButton5 = tall_button("PushButton5", "Move Down", Twips(7080, 1440, 840, 1200));
  PushButton2 = button("PushButton2", "Add Text Files", Twips(120, 2750, 3840, 405), this);
  PushButton3 =
      button("PushButton3", "Add All Text Files In Folder", Twips(4080, 2750, 3840, 405), this);
  PushButton6 = button("PushButton6", "Clear List", Twips(120, 3260, 3840, 405), this);
  PushButton7 =
      button("PushButton7", "Load Sample/Example Files", Twips(4080, 3260, 3840, 405), this);

  Frame1 = Make<QGroupBox>(this, "Frame1", "Join Direction", Twips(120, 3720, 7800, 4335));
  Option1 = Make<QRadioButton>(Frame1, "Option1", " Vertically append text files (up and down)",
                               Twips(240, 300, 4695, 255));
  Frame3 = Make<GateFrame>(Frame1, "Frame3", "Enter Options", Twips(480, 555, 7095, 1020));
  Check1 = Make<QCheckBox>(Frame3, "Check1", "Add enter between files when joining",
                           Twips(360, 300, 3495, 285));
  Check2 = Make<QCheckBox>(Frame3, "Check2", "Remove extra enters at end of file",
                           Twips(360, 650, 3330, 285));
  Option2 = Make<QRadioButton>(Frame1, "Option2", " Horizontally join text files (left and right)",
                               Twips(240, 1695, 4695, 255));
  Frame2 =
      Make<QGroupBox>(Frame1, "Frame2", "Separating Characters Between Files (Horizontally Only)",
                      Twips(480, 1950, 7095, 2160));
  Option3 = Make<QRadioButton>(Frame2, "Option3", "None", Twips(240, 300, 975, 255));
  Option4 = Make<QRadioButton>(Frame2, "Option4", "Space", Twips(240, 650, 975, 255));
  Option5 = Make<QRadioButton>(Frame2, "Option5", "Comma", Twips(240, 1000, 1095, 255));
  Option7 = Make<QRadioButton>(Frame2, "Option7", "Tab", Twips(240, 1350, 1035, 255));
  Option6 = Make<QRadioButton>(Frame2, "Option6", "Custom:", Twips(240, 1700, 1155, 255));
  Text1 = Make<QLineEdit>(Frame2, "Text1", "Text1", Twips(1440, 1680, 3735, 345));
  // A separator of any length is kept whole, in the box and in the settings.
  Text1->setMaxLength(std::numeric_limits<int>::max());
  // The separators lie inside the direction's frame, and automatic exclusivity would take all
  // seven options for one set: a click on the checked direction would then clear it. Two
  // explicit groups keep one direction and one separator checked at all times.
  direction_group_ = new QButtonGroup(this);
  direction_group_->setObjectName(QStringLiteral("DirectionGroup"));
  for (QRadioButton* option : {Option1, Option2}) direction_group_->addButton(option);
  separator_group_ = new QButtonGroup(this);
  separator_group_->setObjectName(QStringLiteral("SeparatorGroup"));
  for (QRadioButton* option : {Option3, Option4, Option5, Option6, Option7}) {
    separator_group_->addButton(option);
  }
  // Both groups start as the layout has them: vertical, and no separator.
  Option1->setChecked(true);
  Option3->setChecked(true);

  Frame4 =
      Make<QGroupBox>(this, "Frame4", "Save Results To This Folder", Twips(120, 8130, 7800, 810));
  Text2 = Make<QLineEdit>(Frame4, "Text2", "", Twips(240, 300, 6630, 345));
  PushButton1 = button("PushButton1", "...", Twips(6960, 300, 600, 345), Frame4);
  PushButton8 = button("PushButton8", "Start Joining", Twips(120, 9060, 7800, 405), this);

  ProgressBar1 = new VerbatimProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(Twips(120, 9585, 7800, 405));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(true);
  ProgressBar1->setAlignment(Qt::AlignCenter);
  SetProgressBarText(*ProgressBar1, QString::fromLatin1(kProgressRestingText));

  for (QWidget* w : std::initializer_list<QWidget*>{Option1, Option2, Option3, Option4, Option5,
                                                    Option6, Option7, Check1, Check2}) {
    FitCaption(w);
  }
  ApplyLayoutColors(*this);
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

void Form1::AddMenuBarAndStatusLine() {
  // The controls keep their places relative to the area below the bar: the bar takes its height
  // off the top and the window grows by as much, and by the status line's height at the bottom.
  const QSize client = size();
  MenuBar = BuildMenus(*this, actions_);
  const int top = MenuBar->sizeHint().height();
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w != MenuBar) w->move(w->pos() + QPoint(0, top));
  }
  MenuBar->setGeometry(0, 0, client.width(), top);
  client_area_ = QRect(QPoint(0, top), client);

  StatusLine1 = new StatusLine(ListView1->rows(), this);
  QFont status_font = font();
  status_font.setBold(false);
  StatusLine1->setFont(status_font);
  const int status_height = StatusLine1->fontMetrics().height() + 6;
  // Below the progress bar, whose lower edge keeps the layout's margin above the line.
  StatusLine1->setGeometry(0, client_area_.bottom() + 1, client.width(), status_height);
  setFixedSize(client.width(), top + client.height() + status_height);

  pointer_.SetChangeHandler([this](int) { UpdateRunningActions(); });
}

void Form1::UpdateRunningActions() {
  if (actions_.stop != nullptr) actions_.stop->setEnabled(IsWorkRunning());
  if (actions_.preview != nullptr) actions_.preview->setEnabled(!IsWorkRunning());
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
  list_drop_ = new ListDrop(*ListView1, ListView1->rows(), *window_host_, *window_host_);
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
  // pointer rule (the check boxes, Text2, the progress bar, the list) changes nothing.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    w->setAttribute(Qt::WA_NoMousePropagation);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{
           Frame1, Frame2, Frame3, Frame4, Option1, Option2, Option3, Option4, Option5, Option6,
           Option7, Check1, Check2, Text1, Text2, PushButton1, ProgressBar1}) {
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

void Form1::PushButton1_Click() {
  ChooseOutputFolder(dialogs_, this, settings_, *Text2, *window_host_);
}

// These commands change no option control, and the walk and the codec let events run: an
// option clicked meanwhile is the user's change, with the warning as its only report.
void Form1::PushButton2_Click() {
  AddTextFiles(dialogs_, this, application_title_, ListView1->rows(), *window_host_);
}

void Form1::PushButton3_Click() {
  const std::optional<std::string> note =
      AddAllTextFilesInFolder({dialogs_, this, application_title_, settings_, pointer_,
                               ListView1->rows(), *window_host_, *window_host_});
  if (note) StatusLine1->SetImportNote(QString::fromStdString(*note));
}

void Form1::PushButton7_Click() {
  LoadSampleFiles({dialogs_, this, application_title_, program_folder_, settings_,
                   ListView1->rows(), *window_host_},
                  *window_host_);
}

void Form1::PushButton4_Click() { MoveSelectedRowUp(*ListView1, *this, *window_host_); }

void Form1::PushButton5_Click() { MoveSelectedRowDown(*ListView1, *this, *window_host_); }

void Form1::PushButton6_Click() { ClearList(*ListView1, *this, *window_host_); }

JoinOutcome Form1::PushButton8_Click() {
  // A second start while one runs is only refused.
  if (IsJoining()) return start_joining_.Run(*window_host_);
  // What the run will join, for the status line: the rows there are now (rows added while it
  // runs are not joined) into the output file of the folder as it stands.
  const int files = ListView1->rows().RowCount();
  const std::string output =
      JoinedFilePath(Text2->text(), join_options().output_name).toStdString();
  const auto started = std::chrono::steady_clock::now();
  // The run ends when the pointer leaves the hourglass, before "Done." waits for the user.
  auto ended = started;
  pointer_.SetChangeHandler([this, &ended](int value) {
    if (value != WindowPointer::kBusy) ended = std::chrono::steady_clock::now();
    UpdateRunningActions();
  });
  // From the start: the run may yield before it shows the hourglass.
  actions_.stop->setEnabled(true);
  actions_.preview->setEnabled(false);
  const JoinOutcome outcome = start_joining_.Run(*window_host_);
  pointer_.SetChangeHandler([this](int) { UpdateRunningActions(); });
  UpdateRunningActions();
  if (outcome == JoinOutcome::kDone) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(output, error);
    StatusLine1->ShowJoin({files, QString::fromStdString(output),
                           error ? 0 : static_cast<std::int64_t>(bytes), ended - started});
  }
  return outcome;
}

void Form1::ShowPreview() {
  // Like the list commands, the preview does nothing while a join or an import runs.
  if (IsWorkRunning()) return;
  PreviewJoinCommand(dialogs_, this, *window_host_);
}

void Form1::MoreOptions() {
  ChooseMoreOptions(dialogs_, this, settings_, settings_warning_, join_options(),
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

void Form1::OpenPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> found;
  QStringList missing;
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  for (const std::string& given : paths) {
    if (given.empty()) continue;
    std::filesystem::path path(given);
    if (path.is_relative()) path = here / path;
    std::string absolute = path.lexically_normal().string();
    absolute = WithoutTrailingSeparators(std::move(absolute));
    if (IsFileGone(absolute)) {
      missing << QString::fromStdString(absolute);
    } else {
      found.push_back(std::move(absolute));
    }
  }
  list_drop_->AddPaths(found);
  if (missing.isEmpty()) return;
  const QString intro = missing.size() == 1
                            ? QStringLiteral("This file or folder does not exist:")
                            : QStringLiteral("These files or folders do not exist:");
  dialogs_.Message(this, intro + QLatin1Char('\n') + missing.join(QLatin1Char('\n')),
                   application_title_, MessageIcon::kWarning, MessageButtons::kOk);
}

void Form1::UseJoinOptions(const JoinOptions& options) {
  window_host_->SetJoinOptions(options);
  StatusLine1->SetOptionsNotice(OptionsNoticeText(options));
}

void Form1::StopRunningWork() { window_host_->RequestStop(); }

bool Form1::IsWorkRunning() const {
  return IsJoining() || IsBusy() || window_host_->IsWorkRunning();
}

void Form1::closeEvent(QCloseEvent* event) {
  // Closing cannot be refused and asks nothing; everything was saved as it changed.
  event->accept();
  if (exit_program_) exit_program_();
}

}  // namespace weftline
