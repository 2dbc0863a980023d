// Start-up of the main window.
#include <QCheckBox>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QRadioButton>

#include "common/failure.h"
#include "common/paths.h"
#include "host/error_report.h"
#include "shell/app_title.h"
#include "shell/form1.h"
#include "shell/window_placement.h"

namespace weftline {

namespace {

// The list's one column is 6500 twips wide at start, unless the user chose another width.
constexpr int kColumnWidthTwips = 6500;

}  // namespace

void Form1::Form_Load() {
  ErrorTrap trap(*boxes_, procedure::kFormLoad);
  // Restoring a control runs its handler, whose failed write is this operation's to report.
  const HandlerFailuresReportedBy handler_failures(trap);
  // The skin dresses the window below its menu bar: the menus follow the desktop, as the
  // dialogs do.
  trap.Run(100, [&] { ApplySkin(*WindowBody(), program_folder_, skin_); });
  trap.Run(102, [&] { setWindowTitle(QString::fromLatin1(kProductName)); });
  trap.Run(104, [&] {
    const QIcon icon(QStringLiteral(":/weftline/weftline.png"));
    if (icon.isNull()) throw Failure("cannot load the program's icon");
    setWindowIcon(icon);
  });
  trap.Run(106,
           [&] { application_title_ = ApplicationTitleFor(QString::fromLatin1(kProductName)); });
  const QString hand = program_folder_ + QStringLiteral("/HAND-M.CUR");
  if (trap.Test(108, [&] { return PathExists(hand.toStdString()); })) {
    trap.Run(110, [&] { pointer_.SetCustomImage(LoadCursorFile(hand)); });
  }
  if (trap.Test(112, [&] { return settings_.ReadSampleList().empty(); })) {
    trap.Run(114, [&] {
      if (!build_sample_list_) return;
      const std::string list = build_sample_list_();
      settings_warning_.WriteInTrap([&] { settings_.WriteSampleList(list); });
    });
  }
  trap.Run(116, [&] { ListView1->rows().SetHeaderText(QStringLiteral("Text File(s)")); });
  trap.Run(118, [&] { ListView1->SetColumnWidth(layout_scale().Px(kColumnWidthTwips)); });

  std::int16_t direction = 0;
  trap.Run(120, [&] { direction = settings_.ReadJoinDirection(); });
  if (trap.Test(122, [&] { return direction == 1; })) {
    trap.Run(124, [&] { Option1->setChecked(true); });
  } else {
    trap.Run(126, [&] { Option2->setChecked(true); });
  }
  std::int16_t separator = 0;
  trap.Run(128, [&] { separator = settings_.ReadSeparatorChoice(); });
  trap.Run(130, [&] {
    // A number of no separator leaves the layout's "None".
    if (QRadioButton* button = option_controls().SeparatorButton(separator)) {
      button->setChecked(true);
    }
  });
  trap.Run(132, [&] { Text1->setText(settings_.ReadCustomSeparator()); });
  trap.Run(134, [&] { Text2->setText(settings_.ReadOutputFolder(GetDesktopFolder)); });
  trap.Run(136, [&] { SetCheckValue(*Check1, settings_.ReadAddEnter()); });
  trap.Run(138, [&] { SetCheckValue(*Check2, settings_.ReadRemoveBlank()); });
  if (trap.Test(140, [&] { return Option1->isChecked(); })) {
    trap.Run(142, [&] { SelectVertical(option_controls(), settings_, settings_warning_); });
  } else {
    trap.Run(144, [&] { SelectHorizontal(option_controls(), settings_, settings_warning_); });
  }
  // Not numbered steps: reading these cannot fail, as a damaged value gives its default.
  UseJoinOptions(settings_.ReadJoinOptions());
  // The window's place and size and the column's width as the user left them.
  placement().Restore();
}

}  // namespace weftline
