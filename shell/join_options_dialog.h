#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "host/join_options.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace weftline {

class ControlsScrollArea;
class Dialogs;
class SettingsStore;
class SettingsWriteWarning;

// The More Options dialog: the join's further options, grouped by the direction they apply to.
// OK keeps the dialog open, with the reason shown under the fields, while the output file name
// cannot be used. Its fields are named skipLines, banner, bannerPattern, lineEndCrLf,
// lineEndLf, lineEndCr, lineEndKeep, alignColumns, quoteFields, decompress, outputName,
// readEncoding, fallbackEncoding and writeEncoding; the reason is shown in `problem`.
// fallbackEncoding can be changed only while readEncoding shows Detect. While quoteFields
// is checked, alignColumns shows checked and
// cannot be changed: quoting implies it. Each hint is named after the field it explains
// ("skipLinesHint") and is that field's accessible description.
class JoinOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  // With `horizontal_join` (the window's direction), lineEndKeep cannot be chosen: a row of a
  // horizontal join has no line end of its own. It still shows when `current` has it.
  explicit JoinOptionsDialog(const JoinOptions& current, QWidget* parent = nullptr,
                             bool horizontal_join = false);

  // The options as the fields show them now.
  JoinOptions Chosen() const;
  // Shows `options` in the fields.
  void ShowOptions(const JoinOptions& options);

  // Closes the dialog as accepted unless the output file name cannot be used.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  // A change of palette (the desktop's, or the skin's variant) colours the hints and the reason
  // again.
  void changeEvent(QEvent* event) override;

 private:
  // Shows aligned columns as quoting `on` implies them, or as the user chose them.
  void ShowQuoting(bool on);
  // Gives the hints the palette's secondary text colour and the reason a warning's red.
  void ColourTexts();
  // The most height the dialog may take: the screen's, less the window's frame.
  int MostHeight() const;
  // Adds the encoding choices to `form`.
  void AddEncodingRows(QFormLayout& form);
  // Shows the encoding choices of `options`.
  void ShowEncodings(const JoinOptions& options);
  // Sets the encoding choices of `options` as the fields show them.
  void ReadEncodings(JoinOptions& options) const;

  QSpinBox* skip_lines_ = nullptr;
  QCheckBox* banner_ = nullptr;
  QLineEdit* banner_pattern_ = nullptr;
  QRadioButton* crlf_ = nullptr;
  QRadioButton* lf_ = nullptr;
  QRadioButton* cr_ = nullptr;
  QRadioButton* keep_ = nullptr;
  QCheckBox* align_columns_ = nullptr;
  // The user's own choice of aligned columns, kept while quoting shows it checked.
  bool align_chosen_ = false;
  QCheckBox* quote_fields_ = nullptr;
  QCheckBox* decompress_ = nullptr;
  QLineEdit* output_name_ = nullptr;
  QComboBox* read_encoding_ = nullptr;
  QComboBox* fallback_encoding_ = nullptr;
  QComboBox* write_encoding_ = nullptr;
  QLabel* problem_ = nullptr;
  ControlsScrollArea* options_area_ = nullptr;
};

// The More Options command: shows `current` in the dialog through `dialogs`, for a horizontal
// join when `horizontal`. When the user accepts other options, stores them (a write that fails
// shows `warning`, and the options are used all the same) and hands them to `use`. Cancel
// changes nothing.
void ChooseMoreOptions(Dialogs& dialogs, QWidget* owner, SettingsStore& store,
                       SettingsWriteWarning& warning, const JoinOptions& current, bool horizontal,
                       const std::function<void(const JoinOptions&)>& use);

}  // namespace weftline
