// The main window's controls and their layout.
#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <limits>

#include "shell/form1.h"
#include "shell/status_line.h"
#include "shell/window_placement.h"

namespace weftline {

namespace {

// A push button whose caption wraps onto more lines when it is taller than wide. It asks for
// the height of its wrapped caption; the layout gives it more, up to the table's height.
class WrappingPushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

  QSize sizeHint() const override {
    QStyleOptionButton option;
    initStyleOption(&option);
    // The room the caption has inside a button this wide, found on a tall enough button.
    constexpr int kTall = 10000;
    option.rect = QRect(0, 0, width(), kTall);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, area.width(), kTall),
                                                  Qt::AlignCenter | Qt::TextWordWrap,
                                                  QString(option.text).remove(QLatin1Char('&')));
    return QSize(width(), text.height() + kTall - area.height());
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) {
      flags |= Qt::TextHideMnemonic;
    }
    style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), caption,
                          QPalette::ButtonText);
  }
};

// The file list. It asks for the width it is given and for room for `rows` rows below its
// header, and keeps that room whatever the window's size: the controls below it scroll first.
class FileListKeepingRows : public FileListView {
 public:
  FileListKeepingRows(int width, int rows, QWidget* parent)
      : FileListView(parent), width_(width), rows_(rows) {}

  QSize sizeHint() const override { return QSize(width_, RowsHeight()); }
  QSize minimumSizeHint() const override {
    return QSize(std::min(width_, FileListView::sizeHint().width()), RowsHeight());
  }

 private:
  // Every row is one line of text in the list's font (its rows have uniform heights).
  int RowsHeight() const {
    const int heading = header()->isHidden() ? 0 : header()->sizeHint().height();
    return heading + rows_ * fontMetrics().height() + 2 * frameWidth();
  }

  int width_;
  int rows_;
};

template <class Widget>
Widget* Make(QWidget* parent, const char* name, const QString& caption) {
  auto* w = new Widget(caption, parent);
  w->setObjectName(QLatin1String(name));
  return w;
}

// The rows of the file list that stay in view however low the window: enough to see a file
// among its neighbours while putting the list in order.
constexpr int kLeastListRows = 6;

// A gap of `pixels` between controls in a frame, which gives way when the window is too low,
// down to `least` pixels.
void AddYieldingGap(QBoxLayout* layout, int pixels, int least) {
  least = std::min(least, pixels);
  if (least > 0) layout->addSpacing(least);
  layout->addSpacerItem(
      new QSpacerItem(0, pixels - least, QSizePolicy::Minimum, QSizePolicy::Maximum));
}

QBoxLayout* Tight(QBoxLayout* layout) {
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

// The controls keep the places of the layout table (in twips, relative to the area below the
// menu bar or to their frame) at the window's default size. A larger window gives the list the
// extra width and height and widens the frames; buttons keep their sizes by their edges. A
// smaller one takes the list's height and the Move buttons' first, then the frames' gaps, and
// then lets the controls between the list and Start Joining scroll: Start Joining, the
// progress bar and the status line always stay in view.
void Form1::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  scale_ = LayoutScale::ForDesktopFont(QApplication::font());
  const LayoutScale& s = scale_;
  QFont window_font(QStringLiteral("Arial"));
  window_font.setPointSizeF(s.Points(9));
  window_font.setBold(true);
  setFont(window_font);
  QFont button_font = window_font;
  button_font.setPointSizeF(s.Points(11.25));
  const auto size = [&s](int width, int height) { return QSize(s.Px(width), s.Px(height)); };
  // What the gaps in a frame keep when they give way: two controls never touch, and a frame's
  // last control stays clear of its border by the least the layout table leaves there (below
  // "Remove extra enters").
  const int between = s.Px(30);
  const int below_last = s.Px(90);

  auto* window_layout = Tight(new QVBoxLayout(this));
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("WindowBody"));
  window_layout->addWidget(body_);
  auto* body_layout = Tight(new QVBoxLayout(body_));
  auto* controls = Tight(new QVBoxLayout);
  controls->setContentsMargins(s.Px(120), s.Px(120), s.Gap(7920, 8040), s.Gap(9990, 10110));
  body_layout->addLayout(controls, 1);

  // The list and the Move buttons.
  auto* top = Tight(new QHBoxLayout);
  controls->addLayout(top, 1);
  // The list asks for no more than the rows it keeps: whatever room the other controls leave
  // is its.
  ListView1 = new FileListKeepingRows(s.Px(2000), kLeastListRows, body_);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setToolTip(QStringLiteral(
      "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
      "of window to reveal full names."));
  ListView1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The list's width at the window's default width, as the margins and the Move buttons leave
  // it: there the column is as wide as chosen.
  ListView1->SetReferenceWidth(s.Px(8040) - s.Px(120) - s.Gap(6960, 7080) - s.Px(840) -
                               s.Gap(7920, 8040));
  top->addWidget(ListView1, 1);
  top->addSpacing(s.Gap(6960, 7080));
  auto* move_buttons = Tight(new QVBoxLayout);
  top->addLayout(move_buttons);
  auto tall_button = [&](const char* name, const char* caption) {
    auto* b = Make<WrappingPushButton>(body_, name, QString::fromLatin1(caption));
    b->setFont(button_font);
    b->setFixedWidth(s.Px(840));
    b->setMaximumHeight(s.Px(1200));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return b;
  };
  PushButton4 = tall_button("PushButton4", "Move &Up");
  move_buttons->addWidget(PushButton4, 1);
  move_buttons->addSpacing(s.Gap(1320, 1440));
  PushButton5 = tall_button("PushButton5", "Move &Down");
  move_buttons->addWidget(PushButton5, 1);
  move_buttons->addStretch(0);

  // The controls between the list and Start Joining.
  controls->addSpacing(s.Gap(2655, 2750));
  controls_area_ = new ControlsScrollArea(body_);
  controls_area_->setObjectName(QStringLiteral("ControlsArea"));
  controls_area_->SetMinimumRows(s.Px(405) * 2);
  controls->addWidget(controls_area_);
  auto* middle = new QWidget;
  middle->setObjectName(QStringLiteral("Controls"));
  controls_area_->SetControls(middle);
  // The scroll area fills its widget's background; the window's own shows through instead.
  middle->setAutoFillBackground(false);
  auto* middle_layout = Tight(new QVBoxLayout(middle));

  // Two rows of buttons, one by each edge.
  auto button = [&](QWidget* parent, const char* name, const char* caption) {
    auto* b = Make<Sized<QPushButton>>(parent, name, QString::fromLatin1(caption));
    b->setFont(button_font);
    return b;
  };
  auto edge_button = [&](const char* name, const char* caption) {
    auto* b = button(middle, name, caption);
    b->SetPreferredSize(size(3840, 405), true);
    b->setFixedHeight(s.Px(405));
    b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return b;
  };
  auto button_row = [&](QPushButton* left, QPushButton* right) {
    auto* row = Tight(new QHBoxLayout);
    row->addWidget(left);
    row->addSpacerItem(
        new QSpacerItem(s.Gap(3960, 4080), 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(right);
    middle_layout->addLayout(row);
  };
  PushButton2 = edge_button("PushButton2", "&Add Text Files");
  PushButton3 = edge_button("PushButton3", "Add All Text Files &In Folder");
  button_row(PushButton2, PushButton3);
  middle_layout->addSpacing(s.Gap(3155, 3260));
  PushButton6 = edge_button("PushButton6", "&Clear List");
  PushButton7 = edge_button("PushButton7", "Load Sample/E&xample Files");
  button_row(PushButton6, PushButton7);
  middle_layout->addSpacing(s.Gap(3665, 3720));

  // An option or check box at the table's size, widened to its caption when that is longer.
  auto choice = [&]<class Choice>(Choice*, QWidget* parent, const char* name, const char* caption,
                                  QSize table) {
    auto* c = Make<Sized<Choice>>(parent, name, QString::fromLatin1(caption));
    c->SetPreferredSize(table, true);
    c->setFixedHeight(table.height());
    c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return c;
  };
  const auto option = [&](QWidget* parent, const char* name, const char* caption, QSize table) {
    return choice(static_cast<QRadioButton*>(nullptr), parent, name, caption, table);
  };
  const auto check = [&](QWidget* parent, const char* name, const char* caption, QSize table) {
    return choice(static_cast<QCheckBox*>(nullptr), parent, name, caption, table);
  };
  // A frame inside Frame1, indented from the options there.
  const auto indented = [&](QBoxLayout* layout, QWidget* frame) {
    auto* row = Tight(new QHBoxLayout);
    row->addSpacing(s.Gap(240, 480));
    row->addWidget(frame);
    layout->addLayout(row);
  };

  Frame1 = new TableFrame(QStringLiteral("Join Direction"), middle);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  middle_layout->addWidget(Frame1);
  auto* frame1 = Tight(new QVBoxLayout(Frame1));
  frame1->setContentsMargins(s.Px(240), s.Px(300), s.Gap(7575, 7800), 0);
  Option1 =
      option(Frame1, "Option1", " &Vertically append text files (up and down)", size(4695, 255));
  frame1->addWidget(Option1, 0, Qt::AlignLeft);
  Frame3 = new GateFrame(QStringLiteral("Enter Options"), Frame1);
  Frame3->setObjectName(QStringLiteral("Frame3"));
  indented(frame1, Frame3);
  auto* frame3 = Tight(new QVBoxLayout(Frame3));
  frame3->setContentsMargins(s.Px(360), s.Px(300), 0, 0);
  Check1 = check(Frame3, "Check1", "Add &enter between files when joining", size(3495, 285));
  frame3->addWidget(Check1, 0, Qt::AlignLeft);
  AddYieldingGap(frame3, s.Gap(585, 650), between);
  Check2 = check(Frame3, "Check2", "&Remove extra enters at end of file", size(3330, 285));
  frame3->addWidget(Check2, 0, Qt::AlignLeft);
  AddYieldingGap(frame3, s.Gap(935, 1020), below_last);
  AddYieldingGap(frame1, s.Gap(1575, 1695), between);
  Option2 =
      option(Frame1, "Option2", " Hori&zontally join text files (left and right)", size(4695, 255));
  frame1->addWidget(Option2, 0, Qt::AlignLeft);
  Frame2 = new TableFrame(QStringLiteral("Separating Characters Between Files (Horizontally Only)"),
                          Frame1);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  indented(frame1, Frame2);
  AddYieldingGap(frame1, s.Gap(4110, 4335), below_last);
  auto* frame2 = Tight(new QVBoxLayout(Frame2));
  frame2->setContentsMargins(s.Px(240), s.Px(300), 0, 0);
  Option3 = option(Frame2, "Option3", "&None", size(975, 255));
  frame2->addWidget(Option3, 0, Qt::AlignLeft);
  AddYieldingGap(frame2, s.Gap(555, 650), between);
  Option4 = option(Frame2, "Option4", "S&pace", size(975, 255));
  frame2->addWidget(Option4, 0, Qt::AlignLeft);
  AddYieldingGap(frame2, s.Gap(905, 1000), between);
  Option5 = option(Frame2, "Option5", "C&omma", size(1095, 255));
  frame2->addWidget(Option5, 0, Qt::AlignLeft);
  AddYieldingGap(frame2, s.Gap(1255, 1350), between);
  Option7 = option(Frame2, "Option7", "&Tab", size(1035, 255));
  frame2->addWidget(Option7, 0, Qt::AlignLeft);
  AddYieldingGap(frame2, s.Gap(1605, 1680), between);
  // "Custom:" and its text box on one row; the option sits a little lower than the box's top.
  auto* custom_row = Tight(new QHBoxLayout);
  auto* custom_option = Tight(new QVBoxLayout);
  custom_option->setContentsMargins(0, s.Gap(1680, 1700), 0, 0);
  Option6 = option(Frame2, "Option6", "Custo&m:", size(1155, 255));
  custom_option->addWidget(Option6);
  custom_option->addStretch();
  custom_row->addLayout(custom_option);
  custom_row->addSpacing(s.Gap(1395, 1440));
  Text1 = Make<QLineEdit>(Frame2, "Text1", QStringLiteral("Text1"));
  Text1->setFixedSize(size(3735, 345));
  // A separator of any length is kept whole, in the box and in the settings.
  Text1->setMaxLength(std::numeric_limits<int>::max());
  custom_row->addWidget(Text1);
  custom_row->addStretch();
  frame2->addLayout(custom_row);
  AddYieldingGap(frame2, s.Gap(2025, 2160), below_last);

  // The separators lie inside the direction's frame, and automatic exclusivity would take all
  // seven options for one set: a click on the checked direction would then clear it. Two
  // explicit groups keep one direction and one separator checked at all times.
  direction_group_ = new QButtonGroup(this);
  direction_group_->setObjectName(QStringLiteral("DirectionGroup"));
  for (QRadioButton* direction : {Option1, Option2}) direction_group_->addButton(direction);
  separator_group_ = new QButtonGroup(this);
  separator_group_->setObjectName(QStringLiteral("SeparatorGroup"));
  for (QRadioButton* separator : {Option3, Option4, Option5, Option6, Option7}) {
    separator_group_->addButton(separator);
  }
  // Both groups start as the layout has them: vertical, and no separator.
  Option1->setChecked(true);
  Option3->setChecked(true);
  // Tab reaches a group of options at its checked option; the arrow keys move inside it.
  for (QButtonGroup* group : {direction_group_, separator_group_}) TabToCheckedOption(*group);

  middle_layout->addSpacing(s.Gap(8055, 8130));
  Frame4 = new TableFrame(QStringLiteral("Save Results To This Folder"), middle);
  Frame4->setObjectName(QStringLiteral("Frame4"));
  middle_layout->addWidget(Frame4);
  auto* frame4 = Tight(new QHBoxLayout(Frame4));
  frame4->setContentsMargins(s.Px(240), s.Px(300), s.Gap(7560, 7800), s.Gap(645, 810));
  Text2 = Make<QLineEdit>(Frame4, "Text2", QString());
  Text2->setFixedHeight(s.Px(345));
  frame4->addWidget(Text2);
  frame4->addSpacing(s.Gap(6870, 6960));
  PushButton1 = button(Frame4, "PushButton1", "...");
  PushButton1->setFixedSize(size(600, 345));
  frame4->addWidget(PushButton1);

  // Start Joining and the progress bar, always in view.
  controls->addSpacing(s.Gap(8940, 9060));
  PushButton8 = button(body_, "PushButton8", "&Start Joining");
  PushButton8->setFixedHeight(s.Px(405));
  controls->addWidget(PushButton8);
  controls->addSpacing(s.Gap(9465, 9585));
  ProgressBar1 = new VerbatimProgressBar(body_);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setFixedHeight(s.Px(405));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(true);
  ProgressBar1->setAlignment(Qt::AlignCenter);
  SetProgressBarText(*ProgressBar1, QString::fromLatin1(kProgressRestingText));
  controls->addWidget(ProgressBar1);

  DescribeControls();
  ApplyLayoutColors(*this);
}

void Form1::AddMenuBarAndStatusLine() {
  MenuBar = BuildMenus(*this, *ListView1, *this, actions_);
  layout()->setMenuBar(MenuBar);

  StatusLine1 = new StatusLine(ListView1->rows(), body_);
  QFont status_font = font();
  status_font.setBold(false);
  StatusLine1->setFont(status_font);
  // Below the progress bar, whose lower edge keeps the layout's margin above the line.
  StatusLine1->setFixedHeight(StatusLine1->fontMetrics().height() + 6);
  body_->layout()->addWidget(StatusLine1);

  const LayoutScale& s = scale_;
  // The menu bar's height as the window's layout gives it.
  const int width = s.Px(8040);
  const int menu_height =
      MenuBar->hasHeightForWidth() ? MenuBar->heightForWidth(width) : MenuBar->sizeHint().height();
  default_size_ = QSize(width, menu_height + s.Px(10110) + StatusLine1->height());
  resize(default_size_);
  KeepOnScreen();
  default_size_ = size();
  // The places of the controls are known from here on, also before the window is shown: each
  // container, from the window down, lays out its controls as its first showing would.
  layout()->activate();
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w->isWindow()) continue;
    QResizeEvent resized(w->size(), w->size());
    QCoreApplication::sendEvent(w, &resized);
  }

  pointer_.SetChangeHandler([this](int) { UpdateRunningActions(); });
  placement_ = new WindowPlacement(*this, *ListView1, settings_, scale_);
}

QRect Form1::ClientArea() const {
  const QRect body = body_->geometry();
  return QRect(body.topLeft(), QSize(body.width(), body.height() - StatusLine1->height()));
}

void Form1::KeepOnScreen() {
  if (isMaximized() || isFullScreen()) return;
  const QScreen* where = screen();
  if (where == nullptr) return;
  const QRect area = where->availableGeometry();
  const QSize decoration = WindowDecoration(*this);
  const QSize fitted = FitInside(size(), area.size(), decoration);
  if (fitted != size()) resize(fitted);
  if (!isVisible()) {
    // Placed in the middle of the screen, frame and all, where the window system would not
    // leave it partly off the screen.
    const QSize outer = size() + decoration;
    move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
         area.y() + std::max(0, (area.height() - outer.height()) / 2));
    return;
  }
  // Shown partly outside its screen: moved in, frame and all.
  const QRect frame = frameGeometry();
  QPoint shift;
  if (frame.right() > area.right()) shift.rx() = area.right() - frame.right();
  if (frame.bottom() > area.bottom()) shift.ry() = area.bottom() - frame.bottom();
  if (frame.left() + shift.x() < area.left()) shift.rx() = area.left() - frame.left();
  if (frame.top() + shift.y() < area.top()) shift.ry() = area.top() - frame.top();
  if (!shift.isNull()) move(pos() + shift);
}

void Form1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_before_) return;
  shown_before_ = true;
  // The window system tells the frame's size, and may move the window, only once it is up.
  for (const int ms : {0, 250}) QTimer::singleShot(ms, this, [this] { KeepOnScreen(); });
}

void Form1::DescribeControls() {
  struct Description {
    QWidget* control;
    const char* name;         // nullptr: the caption says it
    const char* description;  // nullptr: none needed
  };
  const Description descriptions[] = {
      {ListView1, "Files to join, in order",
       "Delete or a double-click removes the selected file; Ctrl+Up and Ctrl+Down move it. "
       "Files and folders can be dropped here."},
      {PushButton4, nullptr, "Moves the selected file one place up"},
      {PushButton5, nullptr, "Moves the selected file one place down"},
      {PushButton2, nullptr, "Chooses files to add at the end of the list"},
      {PushButton3, nullptr,
       "Adds every file of one extension from a folder and all folders below it"},
      {PushButton6, nullptr, "Removes every file from the list"},
      {PushButton7, nullptr, "Adds the sample files that come with Weftline"},
      {Frame1, "Join Direction", nullptr},
      // Their captions start with a blank, which is no part of what they are called.
      {Option1, "Vertically append text files (up and down)", "The files one after another"},
      {Option2, "Horizontally join text files (left and right)", "Line by line, side by side"},
      {Frame3, "Enter Options", "For vertical joins"},
      {Frame2, "Separating Characters Between Files (Horizontally Only)", nullptr},
      {Option3, nullptr, "No separator between the files' lines"},
      {Option6, nullptr, "The text in the box beside it goes between the files' lines"},
      {Text1, "Custom separator text", "Goes between the files' lines when Custom is chosen"},
      {Frame4, "Save Results To This Folder", nullptr},
      {Text2, "Output folder", "The joined file is written into this folder"},
      {PushButton1, "Choose the output folder", "Opens a folder chooser"},
      {PushButton8, nullptr, "Joins the files of the list into the output folder"},
      {ProgressBar1, "Join progress", nullptr},
  };
  for (const Description& d : descriptions) {
    if (d.name != nullptr) d.control->setAccessibleName(QString::fromUtf8(d.name));
    if (d.description != nullptr) {
      d.control->setAccessibleDescription(QString::fromUtf8(d.description));
    }
  }
}

}  // namespace weftline
