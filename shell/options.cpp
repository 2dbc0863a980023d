#include "shell/options.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtDebug>
#include <exception>

#include "common/failure.h"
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

void SelectVertical(const OptionControls& c, SettingsStore& store) {
  store.WriteJoinDirection(1);
  EnableSeparatorControls(c, false);
  c.frame3->SetInputBlocked(false);
  c.check1->setEnabled(true);
}

void SelectHorizontal(const OptionControls& c, SettingsStore& store) {
  store.WriteJoinDirection(2);
  EnableSeparatorControls(c, true);
  c.frame3->SetInputBlocked(true);
  c.check1->setEnabled(false);
}

void SelectSeparator(int n, SettingsStore& store) {
  store.WriteSeparatorChoice(static_cast<std::int16_t>(n));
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

void RunUserHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    qWarning("Weftline: %s", e.what());
  }
}

void ConnectOptionHandlers(const OptionControls& c, SettingsStore& store,
                           std::function<bool()> failures_pass_up) {
  // Exceptions may cross the signal only when the change was made by code that traps them.
  auto run = [failures_pass_up](std::function<void()> handler) {
    if (failures_pass_up()) {
      handler();
    } else {
      RunUserHandler(handler);
    }
  };
  QObject::connect(c.option[1], &QRadioButton::toggled, [c, &store, run](bool on) {
    if (on) run([&] { SelectVertical(c, store); });
  });
  QObject::connect(c.option[2], &QRadioButton::toggled, [c, &store, run](bool on) {
    if (on) run([&] { SelectHorizontal(c, store); });
  });
  for (int n = 3; n <= 7; ++n) {
    QObject::connect(c.option[static_cast<std::size_t>(n)], &QRadioButton::toggled,
                     [n, &store, run](bool on) {
                       if (on) run([&] { SelectSeparator(n, store); });
                     });
  }
  QObject::connect(c.check1, &QCheckBox::stateChanged, [c, &store, run](int) {
    LeaveDimmedState(*c.check1);
    run([&] { store.WriteAddEnter(CheckValue(*c.check1)); });
  });
  QObject::connect(c.check2, &QCheckBox::stateChanged, [c, &store, run](int) {
    LeaveDimmedState(*c.check2);
    run([&] { store.WriteRemoveBlank(CheckValue(*c.check2)); });
  });
  QObject::connect(c.text1, &QLineEdit::textChanged, [&store, run](const QString& text) {
    run([&] { store.WriteCustomSeparator(text); });
  });
  QObject::connect(c.text2, &QLineEdit::textChanged, [&store, run](const QString& text) {
    run([&] { store.WriteOutputFolder(text); });
  });
}

}  // namespace weftline
