/*
 * Connects the window's option controls to the settings store, and keeps each direction's controls
 * enabled to match the chosen direction. Every handler runs its write through a local wrapper that
 * catches the failure inside the Qt slot. The failure then goes to the trap of the innermost live
 * HandlerFailuresReportedBy, held in a thread-local pointer, or else to SettingsWriteWarning. The
 * warning's shown_ flag, together with the store's successful-write count taken when it was set,
 * decides whether a failure is news. CheckValue and SetCheckValue map the three check states to
 * the stored numbers 0, 1 and 2.
 */
#include "shell/options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <exception>

#include "common/failure.h"
#include "host/error_report.h"
#include "shell/dialogs.h"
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
  // Called on every state change. A box restored to 2 stays tristate until it moves off the dimmed
  // state; from then on, clicks only alternate between 0 and 1.
  if (box.checkState() != Qt::PartiallyChecked) box.setTristate(false);
}

}  // namespace

void EnableDirectionControls(const OptionControls& c, bool vertical) {
  EnableSeparatorControls(c, !vertical);
  c.enter_options->SetInputBlocked(!vertical);
  c.add_enter->setEnabled(vertical);
}

QRadioButton* OptionControls::SeparatorButton(int stored) const {
  // Index i of kSeparatorOptions is index i of separators, so stored 5 gives separators[2], the
  // comma button.
  for (std::size_t i = 0; i < kSeparatorOptions.size(); ++i) {
    if (kSeparatorOptions[i].stored == stored) return separators[i];
  }
  return nullptr;
}

std::optional<std::string> OptionControls::SelectedSeparator() const {
  for (std::size_t i = 0; i < kSeparatorOptions.size(); ++i) {
    // The custom option's text is read from the line edit at this call, so an edit made later
    // shows in the next read.
    if (!separators[i]->isChecked()) continue;
    const SeparatorOption& option = kSeparatorOptions[i];
    return option.custom ? custom_separator->text().toStdString() : std::string(option.text);
  }
  return std::nullopt;
}

void SelectVertical(const OptionControls& c, SettingsStore& store, SettingsWriteWarning& warning) {
  // A rethrown failure skips EnableDirectionControls; a swallowed one lets it run.
  warning.WriteInTrap([&] { store.WriteJoinDirection(1); });
  EnableDirectionControls(c, true);
}

void SelectHorizontal(const OptionControls& c, SettingsStore& store,
                      SettingsWriteWarning& warning) {
  warning.WriteInTrap([&] { store.WriteJoinDirection(2); });
  EnableDirectionControls(c, false);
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
      // Thrown before any setCheckState, so the box keeps its state; a value of 3, for example,
      // ends here.
      throw Failure("Invalid property value");
  }
}

namespace {

// Null means no trapped operation is running on this thread, and handler failures then go to
// SettingsWriteWarning::Show.
thread_local ErrorTrap* reporting_trap = nullptr;

}  // namespace

// The outer trap is kept so that destruction restores it; scopes must end in the reverse order of
// their construction.
HandlerFailuresReportedBy::HandlerFailuresReportedBy(ErrorTrap& trap) : previous_(reporting_trap) {
  reporting_trap = &trap;
}

HandlerFailuresReportedBy::~HandlerFailuresReportedBy() { reporting_trap = previous_; }

ErrorTrap* HandlerFailuresReportedBy::Current() { return reporting_trap; }

SettingsWriteWarning::SettingsWriteWarning(Dialogs& dialogs, QWidget* owner,
                                           std::function<QString()> title,
                                           const SettingsStore& store)
    : dialogs_(dialogs), owner_(owner), title_(std::move(title)), store_(store) {}

bool SettingsWriteWarning::AlreadyShown() const {
  // Suppose the warning was shown at count 4. A failure while the count is still 4 is passed over,
  // but after one good write (count 5) the next failure is news again.
  return shown_ && store_.successful_writes() == writes_when_shown_;
}

void SettingsWriteWarning::NoteShown() {
  shown_ = true;
  writes_when_shown_ = store_.successful_writes();
}

void SettingsWriteWarning::WriteInTrap(const std::function<void()>& write) {
  try {
    write();
  } catch (...) {
    // A repeat is swallowed, so the caller goes on. Only news is rethrown for the enclosing trap
    // to report.
    if (AlreadyShown()) return;
    NoteShown();
    throw;
  }
}

void SettingsWriteWarning::Show(const std::string& reason) {
  if (AlreadyShown()) return;
  // Marked first: the box is modal, and a handler that runs while it is open must not add a
  // second one.
  NoteShown();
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
        // Start-up restores several controls whose writes all fail the same way: the first
        // is reported, the rest would repeat it.
        if (!warning.AlreadyShown()) {
          warning.NoteShown();
          trap->ReportCurrentFailure();
        }
      } else {
        // This box is limited by AlreadyShown as well.
        warning.Show(CurrentFailure().reason);
      }
    }
  };
  // `c` is copied, pointers only, but `store` and `warning` (through `write`) are held by
  // reference, so both must outlive these connections. The button turning off also emits
  // toggled(false) and is ignored.
  QObject::connect(c.vertical, &QRadioButton::toggled, [c, &store, write](bool on) {
    if (!on) return;
    write([&] { store.WriteJoinDirection(1); });
    // Reached even when the write failed, because the wrapper caught the failure.
    EnableDirectionControls(c, true);
  });
  QObject::connect(c.horizontal, &QRadioButton::toggled, [c, &store, write](bool on) {
    if (!on) return;
    write([&] { store.WriteJoinDirection(2); });
    EnableDirectionControls(c, false);
  });
  for (std::size_t i = 0; i < kSeparatorOptions.size(); ++i) {
    const int stored = kSeparatorOptions[i].stored;
    QObject::connect(c.separators[i], &QRadioButton::toggled, [stored, &store, write](bool on) {
      if (on) write([&] { SelectSeparator(stored, store); });
    });
  }
  // stateChanged also fires when SetCheckValue changes the box at restore, so restoring writes the
  // value back.
  QObject::connect(c.add_enter, &QCheckBox::stateChanged, [c, &store, write](int) {
    LeaveDimmedState(*c.add_enter);
    write([&] { store.WriteAddEnter(CheckValue(*c.add_enter)); });
  });
  QObject::connect(c.remove_blank, &QCheckBox::stateChanged, [c, &store, write](int) {
    LeaveDimmedState(*c.remove_blank);
    write([&] { store.WriteRemoveBlank(CheckValue(*c.remove_blank)); });
  });
  QObject::connect(
      c.custom_separator, &QLineEdit::textChanged,
      [&store, write](const QString& text) { write([&] { store.WriteCustomSeparator(text); }); });
  QObject::connect(c.output_folder, &QLineEdit::textChanged, [&store, write](const QString& text) {
    write([&] { store.WriteOutputFolder(text); });
  });
}

void TabToCheckedOption(QButtonGroup& group) {
  const auto follow_check = [&group] {
    for (QAbstractButton* button : group.buttons()) {
      button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
  };
  // Run once now for the initial check, then after each toggle; every button's policy is
  // recomputed each time.
  follow_check();
  QObject::connect(&group, &QButtonGroup::buttonToggled, &group,
                   [follow_check](QAbstractButton*, bool) { follow_check(); });
}

}  // namespace weftline
