#include "shell/status_line.h"

#include <sys/stat.h>

#include <QFontMetrics>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "common/encodings.h"
#include "filelist/file_list_model.h"

namespace weftline {

namespace {

constexpr char kSeparator[] = "   |   ";
// The options notice's warning; its full form names the options after a colon.
constexpr char kOptionsInUse[] = "More options in use";

QString Plural(qint64 n, const char* one, const char* many) {
  // Digits grouped by thousands, the same on every locale.
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  return english.toString(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// How the notice names the encoding `name` names: as people write it.
QString ShownEncoding(const std::string& name) {
  const Encoding* encoding = FindEncoding(name);
  return QString::fromStdString(encoding != nullptr ? std::string(encoding->shown) : name);
}

// The encoding choices that differ from reading and writing the files' bytes as they are.
QStringList EncodingsInUse(const JoinOptions& options) {
  QStringList in_use;
  if (options.read_mode == ReadEncoding::kDetect) {
    QString detected = QStringLiteral("files read as detected");
    if (FindEncoding(options.fallback_encoding) != FindEncoding(kDefaultFallbackEncoding))
      detected += QStringLiteral(", else as ") + ShownEncoding(options.fallback_encoding);
    in_use << detected;
  } else if (options.read_mode == ReadEncoding::kNamed) {
    in_use << QStringLiteral("files read as ") + ShownEncoding(options.read_encoding);
  }
  if (!options.write_encoding.empty())
    in_use << QStringLiteral("written as ") + ShownEncoding(options.write_encoding);
  return in_use;
}

// How long one slice of size lookups may hold up the event loop.
constexpr auto kLookUpSlice = std::chrono::milliseconds(8);

}  // namespace

QString SizeText(std::int64_t bytes) {
  if (bytes < 1024) return Plural(bytes, "byte", "bytes");
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // 1023.96 KiB would read "1024.0 KiB": the next unit takes over where the rounding does.
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

QString DurationText(std::chrono::nanoseconds took) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(took + microseconds(500)).count();
  if (ms < 1000) return QString::number(ms) + QStringLiteral(" ms");
  if (ms < 59950) return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + " s";
  const auto s = (ms + 500) / 1000;
  return QString::number(s / 60) + QStringLiteral(" min ") + QString::number(s % 60) + " s";
}

QString ListSummaryText(int rows, std::int64_t bytes, int missing, bool counting) {
  if (rows == 0) return QStringLiteral("No files in the list");
  if (counting) return Plural(rows, "file", "files") + QStringLiteral(", counting sizes…");
  QString text = Plural(rows, "file", "files") + QStringLiteral(", ") + SizeText(bytes);
  if (missing > 0) text += QStringLiteral(", ") + QString::number(missing) + " not found";
  return text;
}

QString JoinSummaryText(const JoinSummary& join) {
  using Ending = JoinSummary::Ending;
  if (join.ending == Ending::kUnchanged) {
    return QStringLiteral("Stopped before writing: ") + join.output_path +
           QStringLiteral(" unchanged");
  }
  // "2 of 3 files", or "3 files" when all went in.
  const QString files = join.files_in == join.files
                            ? Plural(join.files, "file", "files")
                            : QString::number(join.files_in) + QStringLiteral(" of ") +
                                  Plural(join.files, "file", "files");
  if (join.ending == Ending::kJoined) {
    return QStringLiteral("Joined ") + files + QStringLiteral(" into ") + join.output_path +
           QStringLiteral(": ") + SizeText(join.bytes) + QStringLiteral(" in ") +
           DurationText(join.took);
  }
  // What the output holds: whole files of a vertical join, whole rows of a horizontal one.
  const QString held = join.horizontal ? Plural(static_cast<qint64>(join.rows), "row", "rows")
                                       : QString::number(join.files_in) + QStringLiteral(" of ") +
                                             Plural(join.files, "file", "files");
  const QString how = join.ending == Ending::kStopped ? QStringLiteral("Stopped: ")
                                                      : QStringLiteral("Not finished: ");
  return how + join.output_path + QStringLiteral(" holds ") + held + QStringLiteral(" (") +
         SizeText(join.bytes) + QLatin1Char(')');
}

QString EncodingNotesText(const JoinSummary& join) {
  const QStringList& notes = join.encoding_notes;
  if (notes.isEmpty()) return QString();
  if (notes.size() == 1) return notes.front();
  return notes.front() + QStringLiteral("; ") + Plural(notes.size() - 1, "more note", "more notes");
}

QString OptionsNoticeText(const JoinOptions& options) {
  QStringList in_use;
  if (options.skip_lines > 0) {
    in_use << QStringLiteral("skip ") + Plural(options.skip_lines, "line", "lines");
  }
  if (options.banner) in_use << QStringLiteral("file banners");
  switch (options.line_end) {
    case LineEnd::kCrLf:
      break;
    case LineEnd::kLf:
      in_use << QStringLiteral("LF line ends");
      break;
    case LineEnd::kCr:
      in_use << QStringLiteral("CR line ends");
      break;
    case LineEnd::kKeep:
      in_use << QStringLiteral("each line's own end kept");
      break;
  }
  if (options.align_columns) in_use << QStringLiteral("aligned columns");
  if (options.quote_fields) in_use << QStringLiteral("fields quoted as CSV");
  if (options.decompress) in_use << QStringLiteral("compressed files read");
  if (options.output_name != JoinOptions::kDefaultOutputName) {
    in_use << QStringLiteral("output file ") + QString::fromStdString(options.output_name);
  }
  in_use << EncodingsInUse(options);
  if (in_use.isEmpty()) return QString();
  return QLatin1String(kOptionsInUse) + QStringLiteral(": ") + in_use.join(QStringLiteral(", "));
}

StatusLine::StatusLine(FileListModel& rows, QWidget* parent) : QLabel(parent), rows_(rows) {
  setObjectName(QStringLiteral("StatusLine"));
  setTextFormat(Qt::PlainText);
  setFrameShape(QFrame::NoFrame);
  setIndent(8);
  show_timer_.setSingleShot(true);
  show_timer_.setInterval(0);
  connect(&show_timer_, &QTimer::timeout, this, [this] { Show(); });
  // A note on what an import found lasts until the rows next change.
  connect(&rows_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            note_.clear();
            Insert(first, last);
          });
  connect(&rows_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) {
            note_.clear();
            Remove(first, last);
          });
  connect(&rows_, &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int first, int, const QModelIndex&, int destination) {
            note_.clear();
            Move(first, destination);
          });
  connect(&rows_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            note_.clear();
            Update(from.row(), to.row());
          });
  connect(&rows_, &QAbstractItemModel::modelReset, this, [this] {
    note_.clear();
    Reload();
  });
  connect(&rows_, &QAbstractItemModel::layoutChanged, this, [this] {
    note_.clear();
    Reload();
  });
  Reload();
  Show();
}

std::int64_t StatusLine::LookUp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? kGone : kNoSize;
  }
  return S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : kNoSize;
}

void StatusLine::Add(std::int64_t size, int sign) {
  if (size == kUnknown) {
    unknown_ += sign;
  } else if (size == kGone) {
    missing_ += sign;
  } else if (size >= 0) {
    total_ += sign * size;
  }
}

void StatusLine::Insert(int first, int last) {
  const int count = last - first + 1;
  sizes_.insert(sizes_.begin() + first, static_cast<std::size_t>(count), kUnknown);
  unknown_ += count;
  ScheduleShow();
}

bool StatusLine::LookUpSome() {
  const auto until = std::chrono::steady_clock::now() + kLookUpSlice;
  int looked_up = 0;
  for (std::size_t row = 0; row < sizes_.size() && unknown_ > 0; ++row) {
    if (sizes_[row] != kUnknown) continue;
    Add(kUnknown, -1);
    sizes_[row] = LookUp(rows_.RowText(static_cast<int>(row) + 1));
    Add(sizes_[row], +1);
    // The clock is read every 64 lookups: a lookup takes a few microseconds.
    if (++looked_up % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
  }
  return unknown_ == 0;
}

void StatusLine::Remove(int first, int last) {
  for (int row = first; row <= last; ++row) Add(sizes_[static_cast<std::size_t>(row)], -1);
  sizes_.erase(sizes_.begin() + first, sizes_.begin() + last + 1);
  ScheduleShow();
}

void StatusLine::Move(int first, int destination) {
  // One row moves: its size goes with it, and the totals stay.
  const auto at = sizes_.begin();
  if (destination > first) {
    std::rotate(at + first, at + first + 1, at + destination);
  } else {
    std::rotate(at + destination, at + first, at + first + 1);
  }
}

void StatusLine::Update(int first, int last) {
  for (int row = first; row <= last && row < static_cast<int>(sizes_.size()); ++row) {
    auto& size = sizes_[static_cast<std::size_t>(row)];
    Add(size, -1);
    size = kUnknown;
    Add(size, +1);
  }
  ScheduleShow();
}

void StatusLine::Reload() {
  sizes_.clear();
  total_ = 0;
  missing_ = 0;
  unknown_ = 0;
  if (rows_.RowCount() > 0) Insert(0, rows_.RowCount() - 1);
  ScheduleShow();
}

void StatusLine::Refresh() {
  Reload();
  Show();
}

void StatusLine::HoldLookUps(bool held) {
  held_ = held;
  if (!held_) ScheduleShow();
}

void StatusLine::ShowJoin(const JoinSummary& join) {
  join_ = join;
  // The join's summary is the newer news, and needs the room for its path.
  note_.clear();
  import_note_.clear();
  Refresh();
}

void StatusLine::ClearJoin() {
  join_.reset();
  Show();
}

QString StatusLine::ListText() const {
  return ListSummaryText(rows_.RowCount(), total_, missing_, unknown_ > 0);
}

QString StatusLine::JoinText() const { return join_ ? JoinSummaryText(*join_) : QString(); }

void StatusLine::SetOptionsNotice(const QString& notice) {
  options_notice_ = notice;
  Show();
}

void StatusLine::ShowNote(const QString& note) {
  note_ = note;
  Show();
}

void StatusLine::SetImportNote(const QString& note) {
  import_note_ = note;
  Show();
}

QString StatusLine::ListAndNoticeText(bool short_notice) const {
  QString text = ListText();
  if (!note_.isEmpty()) text += QLatin1String(kSeparator) + note_;
  if (!import_note_.isEmpty()) text += QLatin1String(kSeparator) + import_note_;
  if (options_notice_.isEmpty()) return text;
  // The short form keeps the warning and leaves the details to the tooltip.
  return text + QLatin1String(kSeparator) +
         (short_notice ? QString(QLatin1String(kOptionsInUse)) : options_notice_);
}

QString StatusLine::LineText() const {
  if (!join_) return ListAndNoticeText();
  QString text = ListAndNoticeText() + QLatin1String(kSeparator) + JoinText();
  if (!join_->encoding_notes.isEmpty())
    text += QLatin1String(kSeparator) + EncodingNotesText(*join_);
  return text;
}

QString StatusLine::FullText() const {
  if (!join_ || join_->encoding_notes.isEmpty()) return LineText();
  return ListAndNoticeText() + QLatin1String(kSeparator) + JoinText() + QLatin1Char('\n') +
         join_->encoding_notes.join(QLatin1Char('\n'));
}

void StatusLine::ScheduleShow() {
  if (!show_timer_.isActive()) show_timer_.start();
}

void StatusLine::Show() {
  show_timer_.stop();
  // The rest of the lookups come at the next passes of the event loop.
  if (!held_ && !LookUpSome()) show_timer_.start();
  const QString full = LineText();
  setToolTip(join_ || !options_notice_.isEmpty() || !note_.isEmpty() || !import_note_.isEmpty()
                 ? FullText()
                 : QString());
  QString shown = full;
  const QFontMetrics metrics(font());
  const int room = contentsRect().width() - indent() * 2;
  if (join_ && metrics.horizontalAdvance(full) > room) {
    // A long output path gives way in its middle, so that both ends of it stay readable; the
    // options' details give way first when they would leave the path too little room.
    JoinSummary shorter = *join_;
    shorter.output_path.clear();
    const int least_path_room = metrics.horizontalAdvance(QStringLiteral("/…/joined.txt"));
    bool short_notice = false;
    int path_room = 0;
    for (bool shorten : {false, true}) {
      short_notice = shorten;
      const QString rest =
          ListAndNoticeText(short_notice) + QLatin1String(kSeparator) + JoinSummaryText(shorter);
      path_room = std::max(0, room - metrics.horizontalAdvance(rest));
      if (path_room >= least_path_room) break;
    }
    shorter.output_path = metrics.elidedText(join_->output_path, Qt::ElideMiddle, path_room);
    shown = ListAndNoticeText(short_notice) + QLatin1String(kSeparator) + JoinSummaryText(shorter);
    // The encoding notes come last: they give way at the end, never taking the path's room.
    if (!join_->encoding_notes.isEmpty())
      shown += QLatin1String(kSeparator) + EncodingNotesText(*join_);
    // With the notice there may be no room even for a path cut short: the end gives way.
    shown = metrics.elidedText(shown, Qt::ElideRight, room);
  } else if (!note_.isEmpty() || !import_note_.isEmpty()) {
    // An import's note names a folder, which may be long: the tooltip has all of it.
    shown = metrics.elidedText(shown, Qt::ElideRight, room);
  }
  setText(shown);
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Show();
}

}  // namespace weftline
