#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace weftline {

class Dialogs;
class ErrorTrap;
class GateFrame;
class SettingsStore;

// One separator option: the number kept as "Option2" while it is selected, and the text it
// puts between the files; the custom option puts the custom separator's text instead.
struct SeparatorOption {
  std::int16_t stored;
  std::string_view text;
  bool custom = false;
};

// The separator options in the order of their stored numbers, which is also the order of their
// buttons Option3 .. Option7: none, space, comma, custom, tab. Reading the choice, restoring it
// at start-up and enabling the buttons all go by this one table.
inline constexpr std::array<SeparatorOption, 5> kSeparatorOptions = {{
    {3, ""},
    {4, " "},
    {5, ","},
    {6, "", true},
    {7, "\t"},
}};

// The window's option controls, as the handlers below see them.
struct OptionControls {
  QRadioButton* vertical = nullptr;    // Option1
  QRadioButton* horizontal = nullptr;  // Option2
  // The separator buttons in the order of kSeparatorOptions.
  std::array<QRadioButton*, kSeparatorOptions.size()> separators{};
  QCheckBox* add_enter = nullptr;         // Check1
  QCheckBox* remove_blank = nullptr;      // Check2
  QLineEdit* custom_separator = nullptr;  // Text1
  QLineEdit* output_folder = nullptr;     // Text2
  GateFrame* enter_options = nullptr;     // Frame3, which holds both check boxes

  // The button of the separator stored as `stored`; nullptr when no option has that number.
  QRadioButton* SeparatorButton(int stored) const;
  // The separator of the first selected option in table order, read now; nothing when none is
  // selected.
  std::optional<std::string> SelectedSeparator() const;
};

class SettingsWriteWarning;

// Vertical chosen (Option1): writes "Option" = 1, disables the separator options and the custom
// separator, lets input into the enter options and enables "Add enter between files". A failed
// write that `warning` has already shown is passed over (SettingsWriteWarning::WriteInTrap).
void SelectVertical(const OptionControls& c, SettingsStore& store, SettingsWriteWarning& warning);
// Horizontal chosen (Option2): writes "Option" = 2, enables the separator options and the
// custom separator, blocks input into the enter options ("Remove extra enters" keeps its look)
// and disables "Add enter between files".
void SelectHorizontal(const OptionControls& c, SettingsStore& store, SettingsWriteWarning& warning);
// Enables the controls that apply to the direction, as choosing it does after writing.
void EnableDirectionControls(const OptionControls& c, bool vertical);
// A separator option chosen: writes "Option2" = `stored`.
void SelectSeparator(int stored, SettingsStore& store);

// The check box value: 0 cleared, 1 ticked, 2 dimmed.
std::int16_t CheckValue(const QCheckBox& box);
// Sets the check box to `value`; throws Failure "Invalid property value" for any value other
// than 0, 1 or 2 and leaves the box unchanged then.
void SetCheckValue(QCheckBox& box, std::int16_t value);

// While it lives, a failure that an option handler meets is reported by `trap`, under the
// operation's id and the line of the statement that changed the control. The handlers run
// inside Qt's signal emission, which no exception may cross, so the trapped operation that
// changes a control (start-up restoring the options, the "..." button setting Text2) hands its
// trap down this way. One operation at a time runs on the one thread; an inner one wins.
class HandlerFailuresReportedBy {
 public:
  explicit HandlerFailuresReportedBy(ErrorTrap& trap);
  ~HandlerFailuresReportedBy();
  HandlerFailuresReportedBy(const HandlerFailuresReportedBy&) = delete;
  HandlerFailuresReportedBy& operator=(const HandlerFailuresReportedBy&) = delete;

  // The trap that reports handler failures now; nullptr outside every trapped operation.
  static ErrorTrap* Current();

 private:
  ErrorTrap* previous_;
};

// The warning for a user's change that could not be saved, outside every trapped operation:
// "Settings could not be saved: PATH: MESSAGE" in a warning box, shown once and again only
// after some write of the store has succeeded since. A user who types a folder name would
// otherwise close one box for every key.
class SettingsWriteWarning {
 public:
  SettingsWriteWarning(Dialogs& dialogs, QWidget* owner, std::function<QString()> title,
                       const SettingsStore& store);

  // Shows the warning for a write that failed with `reason`, unless it is already shown.
  void Show(const std::string& reason);

  // True while a failed write has been shown, as this warning or as a report, and no write
  // has reached the file since: a further failure then tells the user nothing new.
  bool AlreadyShown() const;
  // Records that a failed write is being shown as a report.
  void NoteShown();
  // Runs the settings write `write` inside a trapped statement: its failure is the statement's
  // to report when it is news, and is passed over when it is not (AlreadyShown).
  void WriteInTrap(const std::function<void()>& write);

 private:
  Dialogs& dialogs_;
  QWidget* owner_;
  std::function<QString()> title_;
  const SettingsStore& store_;
  bool shown_ = false;
  std::uint64_t writes_when_shown_ = 0;
};

// Connects every option handler. A handler whose settings write fails catches the failure
// itself: the running trap reports it (HandlerFailuresReportedBy), or else `warning` is shown;
// the control keeps the state it was given, and a direction's controls still follow it.
void ConnectOptionHandlers(const OptionControls& c, SettingsStore& store,
                           SettingsWriteWarning& warning);

// Tab reaches the options of `group` at its checked option alone (the arrow keys move among
// them and check the one they reach), so it lands on the choice in force, not the first one.
void TabToCheckedOption(QButtonGroup& group);

}  // namespace weftline
