#include "shell/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "common/failure.h"
#include "common/paths.h"

namespace weftline {

namespace {

// Why the file at `path` cannot be written, in the system's words. The file is replaced whole
// through a new file beside it, so its folder must exist and take new files, and the path must
// not be a folder. The store reports only that the write failed; this asks the system the same
// questions again.
std::string WhyNotWritable(const std::string& path) {
  if (FolderExists(path)) return std::strerror(EISDIR);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::strerror(error.value());
  std::string probe = (folder / ".weftline-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return "The file could not be written";
}

QString FullKey(const char* key) {
  return QString::fromLatin1(SettingsStore::kSection) + QLatin1Char('/') + QLatin1String(key);
}

// The stored forms of the two line ends.
constexpr char kCrLfText[] = "CRLF";
constexpr char kLfText[] = "LF";

QString BoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The truth value stored as `text`; nothing for a text that is none.
std::optional<bool> ToBool(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
  if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
  return std::nullopt;
}

}  // namespace

SettingsStore::SettingsStore()
    : settings_(std::in_place, QSettings::IniFormat, QSettings::UserScope,
                QString::fromLatin1(kOrganization)) {}

void SettingsStore::Reopen() {
  settings_.reset();
  settings_.emplace(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(kOrganization));
}

QString SettingsStore::FileName() const { return settings_->fileName(); }

QString SettingsStore::ReadText(const char* key, const QString& fallback) const {
  // Picks up what another running copy wrote since the last look.
  settings_->sync();
  const QVariant value = settings_->value(FullKey(key));
  return value.isValid() ? value.toString() : fallback;
}

void SettingsStore::WriteText(const char* key, const QString& value) {
  // QSettings keeps the first failure it met for good: a store that failed once, in a read
  // or a write, starts afresh, so that each write is judged on its own.
  if (settings_->status() != QSettings::NoError) Reopen();
  settings_->setValue(FullKey(key), value);
  settings_->sync();
  if (settings_->status() != QSettings::NoError) {
    const std::string path = settings_->fileName().toStdString();
    // The value did not reach the file: a later write must not carry it in after all.
    Reopen();
    throw Failure(WhyNotWritable(path), path);
  }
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
  settings_->sync();
  const QVariant value = settings_->value(FullKey(kOutputFolderKey));
  return value.isValid() ? value.toString() : desktop_default();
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
  if (line_end == QLatin1String(kLfText)) options.line_end = LineEnd::kLf;
  options.align_columns =
      ToBool(ReadText(kAlignColumnsKey, absent)).value_or(options.align_columns);
  const std::string name = ReadText(kOutputNameKey, absent).toStdString();
  if (!OutputNameProblem(name)) options.output_name = name;
  return options;
}

void SettingsStore::WriteJoinOptions(const JoinOptions& options) {
  WriteText(kSkipLinesKey, QString::number(options.skip_lines));
  WriteText(kBannerKey, BoolText(options.banner));
  WriteText(kBannerPatternKey, QString::fromStdString(options.banner_pattern));
  WriteText(kLineEndKey, QLatin1String(options.line_end == LineEnd::kLf ? kLfText : kCrLfText));
  WriteText(kAlignColumnsKey, BoolText(options.align_columns));
  WriteText(kOutputNameKey, QString::fromStdString(options.output_name));
}

std::string SettingsStore::ReadSampleList() const {
  return ReadText(kSampleListKey, QString()).toStdString();
}

void SettingsStore::WriteSampleList(const std::string& utf8) {
  WriteText(kSampleListKey, QString::fromStdString(utf8));
}

}  // namespace weftline
