#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/join_preview.h"
#include "host/host.h"
#include "host/quiet_window.h"

namespace weftline {

class Dialogs;

// How many rows of the output the preview shows.
inline constexpr int kPreviewRows = 200;

// A preview as the dialog shows it.
struct PreviewText {
  // The encoding, the line end and how many rows: "UTF-16 LE, LF line ends: first 200 rows".
  QString header;
  // The files that could not be read, "PATH: REASON" each.
  QStringList problems;
  // The rows, one a line, with separators and tabs drawn visibly.
  QString body;
  // Where the separators stand in `body`: the start and length of each.
  std::vector<std::pair<int, int>> separators;

  bool operator==(const PreviewText&) const = default;
};

// The text of `preview` for the dialog. Each separator the join marked in a row is drawn
// visibly: a tab as "→", one space as "·", any other as its own text, and each is listed in
// `separators`. A tab in the files' text is drawn as "→" too.
PreviewText FormatPreview(const JoinPreview& preview);

// The read-only preview: the header, the files left out, and the rows in the fixed-width font
// with the separators highlighted. Named previewHeader, previewProblems and previewText.
class PreviewDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PreviewDialog(const PreviewText& preview, QWidget* parent = nullptr);
};

// The join as the preview runs it: `window` in everything, except that its yields let no input
// of the user in, and nothing is shown or reported on the window.
class PreviewWindow : public QuietJoinWindow {
 public:
  explicit PreviewWindow(JoinWindow& window) : QuietJoinWindow(window) {}

  void DoEvents() override;
};

// The Preview command: runs the join that `window` asks for into memory, up to kPreviewRows
// rows, and shows them through `dialogs`. When the join would refuse to run, its refusal is
// shown on `window` instead, as Start Joining shows it. Writes nothing.
void PreviewJoinCommand(Dialogs& dialogs, QWidget* owner, JoinWindow& window);

}  // namespace weftline
