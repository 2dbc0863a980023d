#pragma once

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace weftline {

class GateFrame;
class SettingsStore;

// The window's option controls, as the handlers below see them.
struct OptionControls {
  // option[1] .. option[7] are Option1 .. Option7; option[0] is unused.
  std::array<QRadioButton*, 8> option{};
  QCheckBox* check1 = nullptr;
  QCheckBox* check2 = nullptr;
  QLineEdit* text1 = nullptr;
  QLineEdit* text2 = nullptr;
  GateFrame* frame3 = nullptr;
};

// Click on Option1 (vertical): writes "Option" = 1, disables the separator options and Text1,
// enables Frame3 and Check1.
void SelectVertical(const OptionControls& c, SettingsStore& store);
// Click on Option2 (horizontal): writes "Option" = 2, enables the separator options and
// Text1, disables Frame3 (Check2 keeps its look) and Check1.
void SelectHorizontal(const OptionControls& c, SettingsStore& store);
// Click on Option3 .. Option7: writes "Option2" = n.
void SelectSeparator(int n, SettingsStore& store);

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
