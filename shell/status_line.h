#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/join_options.h"

namespace weftline {

class FileListModel;

// A number of bytes as a person reads it: "1 byte", "999 bytes", then one decimal in binary
// units ("1.5 KiB", "12.0 MiB").
QString SizeText(std::int64_t bytes);

// A run's length: "35 ms" under a second, "2.4 s" under a minute, then "3 min 5 s".
QString DurationText(std::chrono::nanoseconds took);

// The list's part of the status line: "No files in the list", or the number of rows and the
// total size of their files, and how many of them are not found ("3 files, 12.4 KiB, 1 not
// found"); while sizes are still being looked up, "1,500 files, counting sizes…".
QString ListSummaryText(int rows, std::int64_t bytes, int missing, bool counting = false);

// What the last join made.
struct JoinSummary {
  // How the run ended.
  enum class Ending {
    kJoined,       // it ran to its end
    kStopped,      // the user stopped it, after it had begun to write
    kUnchanged,    // it was stopped before it wrote anything: the output is as it was
    kNotFinished,  // the output could not be written on
  };
  Ending ending = Ending::kJoined;
  bool horizontal = false;
  // The files the run set out to join, and those whose lines went in, wholly or in part.
  int files = 0;
  int files_in = 0;
  // The rows a horizontal join wrote.
  std::uint64_t rows = 0;
  QString output_path;
  // The output's size afterwards.
  std::int64_t bytes = 0;
  // The join's own work, without the time it waited on a message box.
  std::chrono::nanoseconds took{};
  // What the join has to tell about the encodings it read and wrote, one sentence each
  // (EncodingNoteLines).
  QStringList encoding_notes;
};

// The join's part: "Joined 3 files into /path/joined.txt: 12.4 KiB in 0.3 s", "Joined 2 of 3
// files into …" when some could not be joined, "Stopped: /path/joined.txt holds 2 of 3 files
// (1.2 KiB)" (a horizontal join: "holds 1,000 rows"), "Stopped before writing:
// /path/joined.txt unchanged", or "Not finished: /path/joined.txt holds 2 of 3 files (1.2 KiB)".
QString JoinSummaryText(const JoinSummary& join);

// The encoding notes of `join` as the status line shows them: the first, and how many more
// there are ("…; 2 more notes"); empty when there are none.
QString EncodingNotesText(const JoinSummary& join);

// The notice of the join's further options that change what a join writes: "More options in
// use: skip 1 line, LF line ends"; empty when none does. A banner pattern alone is no option in
// use while the banner is off.
QString OptionsNoticeText(const JoinOptions& options);

// The line under the window's controls: the list's rows and their total size, the notice of the
// further options in use, and after a join what it made and the first of its encoding notes
// (the tooltip has every note, one a line). It follows the list by itself. The sizes
// of new rows (and of all rows again after Refresh) are looked up once the event loop comes round,
// a slice of rows at a time, so that neither adding 100,000 rows nor the window waits for the file
// system.
class StatusLine : public QLabel {
  Q_OBJECT

 public:
  StatusLine(FileListModel& rows, QWidget* parent = nullptr);

  // Shows what a join made, beside the list's part, until the next ShowJoin or ClearJoin; an
  // import's note gives way to it.
  void ShowJoin(const JoinSummary& join);
  void ClearJoin();
  // Shows `notice` (see OptionsNoticeText) after the list's part; the empty text shows none.
  void SetOptionsNotice(const QString& notice);
  // Shows `note`, what an import found ("No files in /data"), right after the list's part until
  // the list's rows next change.
  void ShowNote(const QString& note);
  QString Note() const { return note_; }
  // Shows what the last folder import left out and why, after the list's part, until the next
  // import; the empty text shows none.
  void SetImportNote(const QString& note);
  // Looks up the size of every row's file again (files change on disk).
  void Refresh();
  // While held, no size is looked up and the line says it is counting; released, the lookups go
  // on where they stopped. A join or an import holds them while it runs: its yields are there
  // for the window to repaint and take input, and a slice of lookups at each one made adding the
  // files of a 50,000-file tree take a fifth to a quarter longer here.
  void HoldLookUps(bool held);

  // The whole text, with nothing shortened: the line, then each encoding note on a line of its
  // own.
  QString FullText() const;
  QString ListText() const;
  QString JoinText() const;
  QString OptionsNotice() const { return options_notice_; }
  QString ImportNote() const { return import_note_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A row's file: its size, or kGone; kNoSize for what is not a regular file; kUnknown until
  // it has been looked up.
  static constexpr std::int64_t kGone = -1;
  static constexpr std::int64_t kNoSize = -2;
  static constexpr std::int64_t kUnknown = -3;
  static std::int64_t LookUp(const std::string& path);

  // Follow the list: rows `first` to `last` (from 0) inserted, removed or changed, or moved
  // to `destination`; every row anew.
  void Insert(int first, int last);
  void Remove(int first, int last);
  void Move(int first, int destination);
  void Update(int first, int last);
  void Reload();
  // Counts a row's `size` into the totals (`sign` 1) or out of them (-1).
  void Add(std::int64_t size, int sign);
  // Looks up rows of unknown size for a few milliseconds; true when none is left.
  bool LookUpSome();
  // The list's text, the note and the options notice, in full or in its short form.
  QString ListAndNoticeText(bool short_notice = false) const;
  // The line as it is shown before anything is shortened.
  QString LineText() const;
  // Shows the texts once the event loop comes round, so that a run of changes costs one.
  void ScheduleShow();
  // Shows the texts now, shortened to the line's width, and goes on with the lookups.
  void Show();

  FileListModel& rows_;
  std::vector<std::int64_t> sizes_;
  std::int64_t total_ = 0;
  int missing_ = 0;
  int unknown_ = 0;
  bool held_ = false;
  std::optional<JoinSummary> join_;
  QString options_notice_;
  QString note_;
  QString import_note_;
  QTimer show_timer_;
};

}  // namespace weftline
