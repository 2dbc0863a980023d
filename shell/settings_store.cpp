#include "shell/settings_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/encodings.h"
#include "common/failure.h"
#include "common/file_replacement.h"
#include "common/paths.h"
#include "common/system_calls.h"

namespace weftline {

namespace {

QString FullKey(const char* key) {
  return QString::fromLatin1(SettingsStore::kSection) + QLatin1Char('/') + QLatin1String(key);
}

// The stored form of each line end.
struct StoredLineEnd {
  LineEnd end;
  const char* text;
};
constexpr StoredLineEnd kStoredLineEnds[] = {
    {LineEnd::kCrLf, "CRLF"},
    {LineEnd::kLf, "LF"},
    {LineEnd::kCr, "CR"},
    {LineEnd::kKeep, "Keep"},
};

QString StoredLineEndText(LineEnd end) {
  for (const StoredLineEnd& stored : kStoredLineEnds) {
    if (stored.end == end) return QLatin1String(stored.text);
  }
  return QLatin1String(kStoredLineEnds[0].text);
}

// The stored forms of the read modes that name no encoding, and of the automatic output.
constexpr char kAsTheyAreText[] = "AsTheyAre";
constexpr char kDetectText[] = "Detect";
constexpr char kAutomaticText[] = "Automatic";

// The catalogue's name of the encoding `text` names; nothing when it names none.
std::optional<std::string> KnownEncodingName(const QString& text) {
  const Encoding* encoding = FindEncoding(text.trimmed().toStdString());
  if (encoding == nullptr) return std::nullopt;
  return std::string(encoding->name);
}

QString BoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The truth value stored as `text`; nothing for a text that is none.
std::optional<bool> ToBool(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
  if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
  return std::nullopt;
}

// The ini text is read and written by Qt's own settings reader and writer, so files stay as
// every earlier version wrote them. That reader works only on named files, never blocks on
// one that is no regular file, and keeps what it read and what it was told to write in a cache
// by file name for the process's life (a failed write would come back with the next write).
// So the store does the reading and writing of the real file itself, hands Qt a private copy,
// and makes Qt forget the copy afterwards: a name whose file is empty or gone is not kept.

// The ini text `bytes` in a file of its own in memory, under a name Qt can open.
class IniInMemory {
 public:
  explicit IniInMemory(const std::string& bytes)
      : fd_(::memfd_create("weftline-settings", MFD_CLOEXEC)) {
    if (!fd_.valid()) throw SystemFailure(errno);
    if (const int failed = WriteWhole(fd_.get(), bytes)) throw SystemFailure(failed);
  }

  QString name() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_.get()); }
  // Empties the file, so that `reader`, looking again, keeps nothing under its name.
  void Forget(QSettings& reader) {
    if (::ftruncate(fd_.get(), 0) == 0) reader.sync();
  }

 private:
  FileHandle fd_;
};

// Every key and value of the ini text `bytes`.
QHash<QString, QVariant> ParseIni(const std::string& bytes) {
  QHash<QString, QVariant> values;
  if (bytes.empty()) return values;
  IniInMemory file(bytes);
  QSettings reader(file.name(), QSettings::IniFormat);
  for (const QString& key : reader.allKeys()) values.insert(key, reader.value(key));
  file.Forget(reader);
  return values;
}

constexpr char16_t kByteOrderMark = 0xFEFF;

// `value` as it is handed to Qt's ini writer so that its reader gives `value` back. That reader
// takes a U+FEFF at the start of the first stretch of a value written as it is (not escaped) for
// a byte order mark and drops it: such a value gets one more U+FEFF there, which is dropped
// instead. The writer escapes control characters, quotes and backslashes, and a hex digit that
// follows a \0 or \x escape.
QString IniStoredForm(const QString& value) {
  bool after_hex_escape = false;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char16_t c = value[i].unicode();
    const bool hex_digit =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (after_hex_escape && hex_digit) continue;
    if (c <= 0x1F) {
      // \a \b \f \n \r \t \v have escapes of their own; NUL is \0, the other codes \xN.
      after_hex_escape =
          std::u16string_view(u"\a\b\f\n\r\t\v").find(c) == std::u16string_view::npos;
      continue;
    }
    after_hex_escape = false;
    if (c == '"' || c == '\\') continue;
    if (c != kByteOrderMark) return value;
    QString stored = value;
    stored.insert(i, QChar(kByteOrderMark));
    return stored;
  }
  return value;
}

// The name of a file of its own for Qt's ini writer to work on, where writing costs no disk
// time: the user's private runtime folder, else the shared memory folder, else the temporary
// folder. Qt's writer takes a lock file and a temporary file beside the file it writes and
// flushes both to the disk; the settings file itself is replaced by ReplaceFileWhole.
class IniScratchFile {
 public:
  IniScratchFile() {
    for (const QString& base :
         {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/shm"), QDir::tempPath()}) {
      if (base.isEmpty() || !QFileInfo(base).isDir()) continue;
      folder_.emplace(base + QStringLiteral("/weftline-settings-XXXXXX"));
      if (folder_->isValid()) return;
      folder_.reset();
    }
    throw Failure("No folder for a temporary file");
  }
  QString name() const { return folder_->filePath(QStringLiteral("Tarnwick.ini")); }

 private:
  std::optional<QTemporaryDir> folder_;
};

// The ini text `bytes` with the values of `values` set, as Qt's ini writer writes it. Throws
// Failure when a value would not read back as it is.
std::string IniWith(const std::string& bytes, const std::vector<SettingsStore::KeyText>& values) {
  const IniScratchFile scratch;
  const std::string name = scratch.name().toStdString();
  {
    const FileHandle fd(RetryOnInterrupt([&] {
      return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (fd.get() < 0) throw SystemFailure(errno);
    if (const int failed = WriteWhole(fd.get(), bytes)) throw SystemFailure(failed);
  }
  std::string text;
  {
    QSettings writer(scratch.name(), QSettings::IniFormat);
    for (const SettingsStore::KeyText& value : values)
      writer.setValue(FullKey(value.key), IniStoredForm(value.value));
    writer.sync();
    const FileHandle fd(
        RetryOnInterrupt([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); }));
    // EFBIG past the bound: the file would be read as damaged (see WriteTexts).
    const int failed = fd.get() < 0 ? errno : ReadRestOf(fd.get(), kMaxSettingsFileBytes, text);
    // The file's name is gone: looking again, the writer keeps nothing under it.
    ::unlink(name.c_str());
    writer.sync();
    if (failed) throw SystemFailure(failed);
  }
  // The writer's status keeps only the first trouble it met, and damaged lines read before
  // the write come first: whether the values got in is read back instead.
  const QHash<QString, QVariant> written = ParseIni(text);
  for (const SettingsStore::KeyText& value : values) {
    if (written.value(FullKey(value.key)) != QVariant(value.value))
      throw Failure("The file could not be written");
  }
  return text;
}

// Where Qt keeps the per-user ini file of an organisation.
std::string UserSettingsPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
  return (folder + QLatin1Char('/') + QLatin1String(SettingsStore::kOrganization) +
          QStringLiteral(".ini"))
      .toStdString();
}

}  // namespace

SettingsStore::SettingsStore() : path_(UserSettingsPath()) {
  const SettingsFileState state = InspectSettingsFile(path_);
  if (state.kind == SettingsFileState::Kind::kOther) set_aside_reason_ = state.reason;
}

QString SettingsStore::FileName() const { return QString::fromStdString(path_); }

const QHash<QString, QVariant>& SettingsStore::Values() const {
  std::optional<std::string> bytes;
  if (set_aside_reason_.empty() &&
      InspectSettingsFile(path_).kind == SettingsFileState::Kind::kRegular) {
    bytes = ReadSettingsFile(path_);
  }
  // Nothing to read, or nothing that may be read: every key reads as its default. The file is
  // small; reading it whole at every look is what sees another copy's write for certain.
  if (!bytes) bytes.emplace();
  if (*bytes != values_bytes_) {
    values_ = ParseIni(*bytes);
    values_bytes_ = std::move(*bytes);
  }
  return values_;
}

std::optional<QString> SettingsStore::StoredText(const char* key) const {
  const QVariant value = Values().value(FullKey(key));
  if (!value.isValid()) return std::nullopt;
  QString text = value.toString();
  if (text.size() > kMaxStoredValueChars) return std::nullopt;
  return text;
}

QString SettingsStore::ReadText(const char* key, const QString& fallback) const {
  return StoredText(key).value_or(fallback);
}

void SettingsStore::WriteText(const char* key, const QString& value) { WriteTexts({{key, value}}); }

void SettingsStore::WriteTexts(const std::vector<KeyText>& values) {
  if (!set_aside_reason_.empty()) return;
  AboutPath(path_, [&] {
    // The folder first: the lock file lies in it.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
    if (error) throw SystemFailure(error.value());
    // Held from the read to the rename: another copy's write cannot come in between and be
    // lost with the file that this write read.
    const ReplacementLock lock(path_);
    const SettingsFileState state = InspectSettingsFile(path_);
    std::string bytes;
    switch (state.kind) {
      case SettingsFileState::Kind::kOther:
        throw Failure(state.reason);
      case SettingsFileState::Kind::kRegular:
        // An unreadable file is replaced like a damaged one.
        bytes = ReadSettingsFile(path_).value_or(std::string());
        break;
      case SettingsFileState::Kind::kAbsent:
      case SettingsFileState::Kind::kOversized:
        break;
    }
    const std::string text = IniWith(bytes, values);
    // A file over the bound would be read as damaged: every key would read as its default and
    // the next write would drop them all. The value that would make it so is refused instead.
    if (static_cast<std::int64_t>(text.size()) > kMaxSettingsFileBytes) throw SystemFailure(EFBIG);
    ReplaceFileWhole(path_, text, 0644);
  });
  ++successful_writes_;
}

std::int16_t SettingsStore::ToInt16(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
    negative = t[i] == QLatin1Char('-');
    ++i;
  }
  if (i == t.size()) throw Failure("Type mismatch");
  long long value = 0;
  bool overflow = false;
  for (; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) throw Failure("Type mismatch");
    if (!overflow) {
      value = value * 10 + (c.unicode() - '0');
      overflow = value > 32768;
    }
  }
  if (negative) value = -value;
  if (overflow || value < -32768 || value > 32767) throw Failure("Overflow");
  return static_cast<std::int16_t>(value);
}

std::int16_t SettingsStore::ReadNumber(const char* key, std::int16_t fallback) const {
  return ToInt16(ReadText(key, QString::number(fallback)));
}

void SettingsStore::WriteNumber(const char* key, std::int16_t value) {
  WriteText(key, QString::number(value));
}

std::int16_t SettingsStore::ReadJoinDirection() const {
  return ReadNumber(kJoinDirectionKey, kJoinDirectionDefault);
}
void SettingsStore::WriteJoinDirection(std::int16_t value) {
  WriteNumber(kJoinDirectionKey, value);
}
std::int16_t SettingsStore::ReadSeparatorChoice() const {
  return ReadNumber(kSeparatorChoiceKey, kSeparatorChoiceDefault);
}
void SettingsStore::WriteSeparatorChoice(std::int16_t value) {
  WriteNumber(kSeparatorChoiceKey, value);
}
QString SettingsStore::ReadCustomSeparator() const {
  return ReadText(kCustomSeparatorKey, QString());
}
void SettingsStore::WriteCustomSeparator(const QString& value) {
  WriteText(kCustomSeparatorKey, value);
}

QString SettingsStore::ReadOutputFolder(const std::function<QString()>& desktop_default) const {
  if (std::optional<QString> stored = StoredText(kOutputFolderKey)) return *stored;
  return desktop_default();
}

void SettingsStore::WriteOutputFolder(const QString& value) { WriteText(kOutputFolderKey, value); }
std::int16_t SettingsStore::ReadAddEnter() const { return ReadNumber(kAddEnterKey, kCheckDefault); }
void SettingsStore::WriteAddEnter(std::int16_t value) { WriteNumber(kAddEnterKey, value); }
std::int16_t SettingsStore::ReadRemoveBlank() const {
  return ReadNumber(kRemoveBlankKey, kCheckDefault);
}
void SettingsStore::WriteRemoveBlank(std::int16_t value) { WriteNumber(kRemoveBlankKey, value); }
QString SettingsStore::ReadLastChosenOutputFolder() const {
  return ReadText(kLastChosenOutputFolderKey, QString());
}
void SettingsStore::WriteLastChosenOutputFolder(const QString& value) {
  WriteText(kLastChosenOutputFolderKey, value);
}
QString SettingsStore::ReadLastImportFolder() const {
  return ReadText(kLastImportFolderKey, QString());
}
void SettingsStore::WriteLastImportFolder(const QString& value) {
  WriteText(kLastImportFolderKey, value);
}

QString SettingsStore::ReadAddFilesFolder() const {
  return ReadText(kAddFilesFolderKey, QString());
}
void SettingsStore::WriteAddFilesFolder(const QString& value) {
  WriteText(kAddFilesFolderKey, value);
}

QString SettingsStore::ReadImportExtension() const {
  return ReadText(kImportExtensionKey, QString::fromLatin1(kImportExtensionDefault));
}

void SettingsStore::WriteImportExtension(const QString& value) {
  WriteText(kImportExtensionKey, value);
}

JoinOptions SettingsStore::ReadJoinOptions() const {
  JoinOptions options;
  const QString absent;
  bool ok = false;
  const int skip = ReadText(kSkipLinesKey, absent).trimmed().toInt(&ok);
  if (ok && skip >= 0) options.skip_lines = skip;
  options.banner = ToBool(ReadText(kBannerKey, absent)).value_or(options.banner);
  options.banner_pattern =
      ReadText(kBannerPatternKey, QString::fromStdString(options.banner_pattern)).toStdString();
  const QString line_end = ReadText(kLineEndKey, absent).trimmed();
  for (const StoredLineEnd& stored : kStoredLineEnds) {
    if (line_end == QLatin1String(stored.text)) options.line_end = stored.end;
  }
  options.align_columns =
      ToBool(ReadText(kAlignColumnsKey, absent)).value_or(options.align_columns);
  const std::string name = ReadText(kOutputNameKey, absent).toStdString();
  if (!OutputNameProblem(name)) options.output_name = name;
  options.decompress = ToBool(ReadText(kDecompressKey, absent)).value_or(options.decompress);
  options.quote_fields = ToBool(ReadText(kQuoteFieldsKey, absent)).value_or(options.quote_fields);
  ReadEncodingOptions(options);
  return options;
}

void SettingsStore::ReadEncodingOptions(JoinOptions& options) const {
  const QString absent;
  const QString read = ReadText(kReadEncodingKey, absent).trimmed();
  if (read.compare(QLatin1String(kDetectText), Qt::CaseInsensitive) == 0) {
    options.read_mode = ReadEncoding::kDetect;
  } else if (const std::optional<std::string> named = KnownEncodingName(read)) {
    options.read_mode = ReadEncoding::kNamed;
    options.read_encoding = *named;
  }
  if (const auto fallback = KnownEncodingName(ReadText(kFallbackEncodingKey, absent)))
    options.fallback_encoding = *fallback;
  const Encoding* write = FindEncoding(ReadText(kWriteEncodingKey, absent).trimmed().toStdString());
  if (write != nullptr && write->writable()) options.write_encoding = write->name;
}

namespace {

// How `name`, an encoding's name as typed or as the catalogue spells it, is stored: in the
// catalogue's spelling; `none` when it names no encoding.
QString EncodingText(const std::string& name, std::string_view none) {
  const Encoding* encoding = FindEncoding(name);
  const std::string_view stored = encoding != nullptr ? encoding->name : none;
  return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
}

// An encoding the output cannot be written in is no choice of the output: Automatic.
QString WriteEncodingText(const std::string& name) {
  const Encoding* encoding = FindEncoding(name);
  return encoding != nullptr && encoding->writable() ? EncodingText(name, kAutomaticText)
                                                     : QString(QLatin1String(kAutomaticText));
}

QString ReadEncodingText(const JoinOptions& options) {
  switch (options.read_mode) {
    case ReadEncoding::kDetect:
      return QLatin1String(kDetectText);
    case ReadEncoding::kNamed:
      return EncodingText(options.read_encoding, kAsTheyAreText);
    case ReadEncoding::kAsTheyAre:
      break;
  }
  return QLatin1String(kAsTheyAreText);
}

}  // namespace

void SettingsStore::WriteJoinOptions(const JoinOptions& options) {
  WriteTexts({
      {kSkipLinesKey, QString::number(options.skip_lines)},
      {kBannerKey, BoolText(options.banner)},
      {kBannerPatternKey, QString::fromStdString(options.banner_pattern)},
      {kLineEndKey, StoredLineEndText(options.line_end)},
      {kAlignColumnsKey, BoolText(options.align_columns)},
      {kOutputNameKey, QString::fromStdString(options.output_name)},
      {kDecompressKey, BoolText(options.decompress)},
      {kQuoteFieldsKey, BoolText(options.quote_fields)},
      {kReadEncodingKey, ReadEncodingText(options)},
      {kFallbackEncodingKey, EncodingText(options.fallback_encoding, kDefaultFallbackEncoding)},
      {kWriteEncodingKey, WriteEncodingText(options.write_encoding)},
  });
}

std::optional<QRect> SettingsStore::ReadWindowGeometry() const {
  const QStringList parts = ReadText(kWindowGeometryKey, QString()).split(QLatin1Char(','));
  if (parts.size() != 4) return std::nullopt;
  int numbers[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    numbers[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
  }
  if (numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
  return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

namespace {

QString GeometryText(const QRect& geometry) {
  return QStringLiteral("%1,%2,%3,%4")
      .arg(geometry.x())
      .arg(geometry.y())
      .arg(geometry.width())
      .arg(geometry.height());
}

}  // namespace

void SettingsStore::WriteWindowGeometry(const QRect& geometry) {
  WriteText(kWindowGeometryKey, GeometryText(geometry));
}

void SettingsStore::WriteWindowPlace(const WindowPlace& place) {
  std::vector<KeyText> values;
  if (place.geometry) values.push_back({kWindowGeometryKey, GeometryText(*place.geometry)});
  if (place.maximized) values.push_back({kWindowMaximizedKey, BoolText(*place.maximized)});
  if (place.column_twips)
    values.push_back({kListColumnWidthKey, QString::number(*place.column_twips)});
  if (!values.empty()) WriteTexts(values);
}

bool SettingsStore::ReadWindowMaximized() const {
  return ToBool(ReadText(kWindowMaximizedKey, QString())).value_or(false);
}

void SettingsStore::WriteWindowMaximized(bool maximized) {
  WriteText(kWindowMaximizedKey, BoolText(maximized));
}

std::optional<int> SettingsStore::ReadListColumnWidth() const {
  bool ok = false;
  const int twips = ReadText(kListColumnWidthKey, QString()).trimmed().toInt(&ok);
  // A million twips is over 60,000 pixels: more is no width anyone chose.
  if (!ok || twips < 1 || twips > 1000000) return std::nullopt;
  return twips;
}

void SettingsStore::WriteListColumnWidth(int twips) {
  WriteText(kListColumnWidthKey, QString::number(twips));
}

QStringList SettingsStore::ReadRecentLists() const {
  QStringList paths;
  // One path a line: a list's path that holds a line feed is never kept.
  for (const QString& path : ReadText(kRecentListsKey, QString()).split(QLatin1Char('\n'))) {
    if (!path.startsWith(QLatin1Char('/')) || paths.contains(path)) continue;
    paths << path;
    if (paths.size() == kMaxRecentLists) break;
  }
  return paths;
}

void SettingsStore::WriteRecentLists(const QStringList& paths) {
  WriteText(kRecentListsKey, paths.mid(0, kMaxRecentLists).join(QLatin1Char('\n')));
}

std::string SettingsStore::ReadSampleList() const {
  return ReadText(kSampleListKey, QString()).toStdString();
}

void SettingsStore::WriteSampleList(const std::string& utf8) {
  WriteText(kSampleListKey, QString::fromStdString(utf8));
}

}  // namespace weftline
