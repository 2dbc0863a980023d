#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace weftline {

class Dialogs;
class ErrorTrap;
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
void Option1_Click(const OptionControls& c, SettingsStore& store);
// Click on Option2 (horizontal): writes "Option" = 2, enables the separator options and
// Text1, disables Frame3 (Check2 keeps its look) and Check1.
void Option2_Click(const OptionControls& c, SettingsStore& store);
// Enables the controls that apply to the direction, as the clicks above do after writing.
void EnableDirectionControls(const OptionControls& c, bool vertical);
// Click on Option3 .. Option7: writes "Option2" = n.
void SeparatorOption_Click(int n, SettingsStore& store);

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

}  // namespace weftline
