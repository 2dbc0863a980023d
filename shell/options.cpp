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
  for (QRadioButton* button : c.separators) button->setEnabled(on);
  c.custom_separator->setEnabled(on);
}

// Once a box has left the dimmed state, a click only ticks and clears it again.
void LeaveDimmedState(QCheckBox& box) {
  if (box.checkState() != Qt::PartiallyChecked) box.setTristate(false);
}

}  // namespace

QRadioButton* OptionControls::SeparatorButton(int stored) const {
  for (std::size_t i = 0; i < kSeparatorOptions.size(); ++i) {
    if (kSeparatorOptions[i].stored == stored) return separators[i];
  }
  return nullptr;
}

std::optional<std::string> OptionControls::SelectedSeparator() const {
  for (std::size_t i = 0; i < kSeparatorOptions.size(); ++i) {
    if (!separators[i]->isChecked()) continue;
    const SeparatorOption& option = kSeparatorOptions[i];
    return option.custom ? custom_separator->text().toStdString() : std::string(option.text);
  }
  return std::nullopt;
}

void SelectVertical(const OptionControls& c, SettingsStore& store) {
  store.WriteJoinDirection(1);
  EnableSeparatorControls(c, false);
  c.enter_options->SetInputBlocked(false);
  c.add_enter->setEnabled(true);
}

void SelectHorizontal(const OptionControls& c, SettingsStore& store) {
  store.WriteJoinDirection(2);
  EnableSeparatorControls(c, true);
  c.enter_options->SetInputBlocked(true);
  c.add_enter->setEnabled(false);
}

void SelectSeparator(int stored, SettingsStore& store) {
  store.WriteSeparatorChoice(static_cast<std::int16_t>(stored));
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
  QObject::connect(c.vertical, &QRadioButton::toggled, [c, &store, run](bool on) {
    if (on) run([&] { SelectVertical(c, store); });
  });
  QObject::connect(c.horizontal, &QRadioButton::toggled, [c, &store, run](bool on) {
    if (on) run([&] { SelectHorizontal(c, store); });
  });
  for (std::size_t i = 0; i < kSeparatorOptions.size(); ++i) {
    const int stored = kSeparatorOptions[i].stored;
    QObject::connect(c.separators[i], &QRadioButton::toggled, [stored, &store, run](bool on) {
      if (on) run([&] { SelectSeparator(stored, store); });
    });
  }
  QObject::connect(c.add_enter, &QCheckBox::stateChanged, [c, &store, run](int) {
    LeaveDimmedState(*c.add_enter);
    run([&] { store.WriteAddEnter(CheckValue(*c.add_enter)); });
  });
  QObject::connect(c.remove_blank, &QCheckBox::stateChanged, [c, &store, run](int) {
    LeaveDimmedState(*c.remove_blank);
    run([&] { store.WriteRemoveBlank(CheckValue(*c.remove_blank)); });
  });
  QObject::connect(c.custom_separator, &QLineEdit::textChanged, [&store, run](const QString& text) {
    run([&] { store.WriteCustomSeparator(text); });
  });
  QObject::connect(c.output_folder, &QLineEdit::textChanged, [&store, run](const QString& text) {
    run([&] { store.WriteOutputFolder(text); });
  });
}

}  // namespace weftline
