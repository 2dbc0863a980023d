#include "shell/options.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <exception>

#include "common/failure.h"
#include "engine/error_report.h"
#include "shell/dialogs.h"
#include "shell/gate_frame.h"
#include "shell/settings_store.h"

namespace weftline {

namespace {

void EnableSeparatorControls(const OptionControls& c, bool on) {
  for (int i = 3; i <= 7; ++i) c.option[static_cast<std::size_t>(i)]->setEnabled(on);
  c.text1->setEnabled(on);
}

// Once a box has left the dimmed state, a click only ticks and clears it again.
void LeaveDimmedState(QCheckBox& box) {
  if (box.checkState() != Qt::PartiallyChecked) box.setTristate(false);
}

}  // namespace

void EnableDirectionControls(const OptionControls& c, bool vertical) {
  EnableSeparatorControls(c, !vertical);
  c.frame3->SetInputBlocked(!vertical);
  c.check1->setEnabled(vertical);
}

void Option1_Click(const OptionControls& c, SettingsStore& store) {
  store.WriteOption(1);
  EnableDirectionControls(c, true);
}

void Option2_Click(const OptionControls& c, SettingsStore& store) {
  store.WriteOption(2);
  EnableDirectionControls(c, false);
}

void SeparatorOption_Click(int n, SettingsStore& store) {
  store.WriteOption2(static_cast<std::int16_t>(n));
}

std::int16_t CheckValue(const QCheckBox& box) {
  switch (box.checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}

void SetCheckValue(QCheckBox& box, std::int16_t value) {
  switch (value) {
    case 0:
      box.setCheckState(Qt::Unchecked);
      break;
    case 1:
      box.setCheckState(Qt::Checked);
      break;
    case 2:
      box.setCheckState(Qt::PartiallyChecked);
      break;
    default:
      throw Failure("Invalid property value");
  }
}

namespace {

thread_local ErrorTrap* reporting_trap = nullptr;

}  // namespace

HandlerFailuresReportedBy::HandlerFailuresReportedBy(ErrorTrap& trap) : previous_(reporting_trap) {
  reporting_trap = &trap;
}

HandlerFailuresReportedBy::~HandlerFailuresReportedBy() { reporting_trap = previous_; }

ErrorTrap* HandlerFailuresReportedBy::Current() { return reporting_trap; }

SettingsWriteWarning::SettingsWriteWarning(Dialogs& dialogs, QWidget* owner,
                                           std::function<QString()> title,
                                           const SettingsStore& store)
    : dialogs_(dialogs), owner_(owner), title_(std::move(title)), store_(store) {}

void SettingsWriteWarning::Show(const std::string& reason) {
  if (shown_ && store_.successful_writes() == writes_when_shown_) return;
  // Marked first: the box is modal, and a handler that runs while it is open must not add a
  // second one.
  shown_ = true;
  writes_when_shown_ = store_.successful_writes();
  dialogs_.Message(owner_,
                   QStringLiteral("Settings could not be saved: ") + store_.FileName() +
                       QStringLiteral(": ") + QString::fromStdString(reason),
                   title_(), MessageIcon::kWarning, MessageButtons::kOk);
}

void ConnectOptionHandlers(const OptionControls& c, SettingsStore& store,
                           SettingsWriteWarning& warning) {
  // Runs one settings write of a handler; its failure stops here, inside the slot.
  auto write = [&warning](const std::function<void()>& write_setting) {
    try {
      write_setting();
    } catch (...) {
      if (ErrorTrap* trap = HandlerFailuresReportedBy::Current()) {
        trap->ReportCurrentFailure();
      } else {
        warning.Show(CurrentFailure().reason);
      }
    }
  };
  QObject::connect(c.option[1], &QRadioButton::toggled, [c, &store, write](bool on) {
    if (!on) return;
    write([&] { store.WriteOption(1); });
    EnableDirectionControls(c, true);
  });
  QObject::connect(c.option[2], &QRadioButton::toggled, [c, &store, write](bool on) {
    if (!on) return;
    write([&] { store.WriteOption(2); });
    EnableDirectionControls(c, false);
  });
  for (int n = 3; n <= 7; ++n) {
    QObject::connect(c.option[static_cast<std::size_t>(n)], &QRadioButton::toggled,
                     [n, &store, write](bool on) {
                       if (on) write([&] { SeparatorOption_Click(n, store); });
                     });
  }
  QObject::connect(c.check1, &QCheckBox::stateChanged, [c, &store, write](int) {
    LeaveDimmedState(*c.check1);
    write([&] { store.WriteCheck1(CheckValue(*c.check1)); });
  });
  QObject::connect(c.check2, &QCheckBox::stateChanged, [c, &store, write](int) {
    LeaveDimmedState(*c.check2);
    write([&] { store.WriteCheck2(CheckValue(*c.check2)); });
  });
  QObject::connect(c.text1, &QLineEdit::textChanged, [&store, write](const QString& text) {
    write([&] { store.WriteText1(text); });
  });
  QObject::connect(c.text2, &QLineEdit::textChanged, [&store, write](const QString& text) {
    write([&] { store.WriteText2(text); });
  });
}

}  // namespace weftline
