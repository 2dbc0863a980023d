// Start-up of the main window.
#include <QCheckBox>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QRadioButton>

#include "common/failure.h"
#include "common/paths.h"
#include "engine/error_report.h"
#include "shell/app_title.h"
#include "shell/form1.h"

namespace weftline {

namespace {

// The list's one column is 6500 twips wide at every start.
constexpr int kColumnWidthPixels = 6500 / 15;

}  // namespace

void Form1::Form_Load() {
  ErrorTrap trap(*join_window_, procedure::kFormLoad);
  // Restoring a control runs its handler, whose failed write is this operation's to report.
  const HandlerFailuresReportedBy handler_failures(trap);
  trap.Run(100, [&] { ApplySkin(*this, program_folder_, skin_); });
  trap.Run(102, [&] { setWindowTitle(QString::fromLatin1(kProductName)); });
  trap.Run(104, [&] {
    const QIcon icon(QStringLiteral(":/weftline/weftline.png"));
    if (icon.isNull()) throw Failure("cannot load the program's icon");
    setWindowIcon(icon);
  });
  trap.Run(106,
           [&] { application_title_ = SetApplicationTitle(QString::fromLatin1(kProductName)); });
  const QString hand = program_folder_ + QStringLiteral("/HAND-M.CUR");
  if (trap.Test(108, [&] { return PathExists(hand.toStdString()); })) {
    trap.Run(110, [&] { pointer_.SetCustomImage(LoadCursorFile(hand)); });
  }
  if (trap.Test(112, [&] { return settings_.ReadSnapshot().empty(); })) {
    trap.Run(114, [&] {
      if (build_sample_list_) settings_.WriteSnapshot(build_sample_list_());
    });
  }
  trap.Run(116, [&] { ListView1->rows().SetHeaderText(QStringLiteral("Text File(s)")); });
  trap.Run(118, [&] { ListView1->header()->resizeSection(0, kColumnWidthPixels); });

  std::int16_t option = 0;
  trap.Run(120, [&] { option = settings_.ReadOption(); });
  if (trap.Test(122, [&] { return option == 1; })) {
    trap.Run(124, [&] { Option1->setChecked(true); });
  } else {
    trap.Run(126, [&] { Option2->setChecked(true); });
  }
  std::int16_t option2 = 0;
  trap.Run(128, [&] { option2 = settings_.ReadOption2(); });
  trap.Run(130, [&] {
    switch (option2) {
      case 3:
        Option3->setChecked(true);
        break;
      case 4:
        Option4->setChecked(true);
        break;
      case 5:
        Option5->setChecked(true);
        break;
      case 6:
        Option6->setChecked(true);
        break;
      case 7:
        Option7->setChecked(true);
        break;
      default:
        break;  // the layout's "None" stays
    }
  });
  trap.Run(132, [&] { Text1->setText(settings_.ReadText1()); });
  trap.Run(134, [&] { Text2->setText(settings_.ReadText2(GetDesktopFolder)); });
  trap.Run(136, [&] { SetCheckValue(*Check1, settings_.ReadCheck1()); });
  trap.Run(138, [&] { SetCheckValue(*Check2, settings_.ReadCheck2()); });
  if (trap.Test(140, [&] { return Option1->isChecked(); })) {
    trap.Run(142, [&] { Option1_Click(option_controls(), settings_); });
  } else {
    trap.Run(144, [&] { Option2_Click(option_controls(), settings_); });
  }
}

}  // namespace weftline
