#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/join_preview.h"
#include "host/host.h"

class QLabel;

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
  // How each file is read, when encodings were chosen: its path, the encoding ("Shift_JIS",
  // or "its own bytes") and how that was decided ("detected", "by its mark").
  struct Reading {
    QString path;
    QString encoding;
    QString how;

    bool operator==(const Reading&) const = default;
  };
  std::vector<Reading> readings;
  // The rows, one a line, with separators and tabs drawn visibly.
  QString body;
  // Where the separators stand in `body`: the start and length of each.
  std::vector<std::pair<int, int>> separators;

  bool operator==(const PreviewText&) const = default;
};

// The text of `preview` for the dialog. Each separator the join marked in a row is drawn
// visibly: a tab as "→", one space as "·", any other as its own text, and each is listed in
// `separators`. A tab in the files' text is drawn as "→" too. When `options` choose how files
// are read or the output is written, the header names the output's encoding and `readings`
// tell how each file is read; with the defaults the preview looks as it always did.
PreviewText FormatPreview(const JoinPreview& preview, const JoinOptions& options = {});

// The read-only preview: the header, the files left out, how each file is read (when the preview
// tells it), and the rows in the fixed-width font with the separators highlighted. Named
// previewHeader, previewProblems, previewReadings and previewText.
class PreviewDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PreviewDialog(const PreviewText& preview, QWidget* parent = nullptr);

 protected:
  // A change of palette (the desktop's, or the skin's variant) colours the files left out again.
  void changeEvent(QEvent* event) override;

 private:
  // Gives the files left out a warning's red.
  void ColourTexts();

  QLabel* problems_ = nullptr;
};

// The window's event pump as the preview yields to it: the same, except that its yields let no
// input of the user in.
class PreviewPump : public EventPump {
 public:
  explicit PreviewPump(EventPump& pump) : pump_(pump) {}

  void DoEvents() override;
  void Repaint() override { pump_.Repaint(); }
  std::chrono::nanoseconds YieldInterval() const override { return pump_.YieldInterval(); }
  bool StopRequested() const override { return pump_.StopRequested(); }

 private:
  EventPump& pump_;
};

// The Preview command: runs the join that `request` asks for into memory, up to kPreviewRows
// rows, yielding through `pump`, and shows them through `dialogs`. When the join would refuse
// to run, its refusal is shown through `messages` instead, as Start Joining shows it. Writes
// nothing.
void PreviewJoinCommand(Dialogs& dialogs, QWidget* owner, JoinRequest& request, EventPump& pump,
                        JoinMessages& messages);

}  // namespace weftline
