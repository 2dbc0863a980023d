#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace weftline {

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

// Vertical chosen (Option1): writes "Option" = 1, disables the separator options and the custom
// separator, lets input into the enter options and enables "Add enter between files".
void SelectVertical(const OptionControls& c, SettingsStore& store);
// Horizontal chosen (Option2): writes "Option" = 2, enables the separator options and the
// custom separator, blocks input into the enter options ("Remove extra enters" keeps its look)
// and disables "Add enter between files".
void SelectHorizontal(const OptionControls& c, SettingsStore& store);
// A separator option chosen: writes "Option2" = `stored`.
void SelectSeparator(int stored, SettingsStore& store);

// The check box value: 0 cleared, 1 ticked, 2 dimmed.
std::int16_t CheckValue(const QCheckBox& box);
// Sets the check box to `value`; throws Failure "Invalid property value" for any value other
// than 0, 1 or 2 and leaves the box unchanged then.
void SetCheckValue(QCheckBox& box, std::int16_t value);

// Runs a handler for a user's event. A settings write that fails there cannot reach an error
// report; the control keeps the user's state and the failure is logged.
void RunUserHandler(const std::function<void()>& handler);

// Connects every option handler. While `failures_pass_up()` is true (start-up) a handler's
// failure passes to the caller that changed the control; otherwise RunUserHandler runs it.
void ConnectOptionHandlers(const OptionControls& c, SettingsStore& store,
                           std::function<bool()> failures_pass_up);

}  // namespace weftline
