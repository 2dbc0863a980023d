#pragma once

#include <QSettings>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace weftline {

// The per-user store of the program's remembered choices: Tarnwick.ini in the user's
// configuration folder, group [Weftline], one text value a key. This class is the only place
// that spells a key or its default. Every write is synced at once, and every read asks the
// file again, so another running copy sees the last write.
class SettingsStore {
 public:
  static constexpr char kOrganization[] = "Tarnwick";
  static constexpr char kSection[] = "Weftline";

  // Keys and their defaults.
  static constexpr char kOption[] = "Option";  // join direction: 1 vertical, 2 horizontal
  static constexpr std::int16_t kOptionDefault = 1;
  static constexpr char kOption2[] = "Option2";  // separator: 3 none .. 7 tab
  static constexpr std::int16_t kOption2Default = 3;
  static constexpr char kText1[] = "Text1";    // custom separator, verbatim
  static constexpr char kText2[] = "Text2";    // output folder, verbatim
  static constexpr char kCheck1[] = "Check1";  // "Add enter between files when joining"
  static constexpr char kCheck2[] = "Check2";  // "Remove extra enters at end of file"
  static constexpr std::int16_t kCheckDefault = 0;
  static constexpr char kLastFolderDot[] = "LastFolderDot";  // last output folder chosen
  static constexpr char kLastFolder[] = "LastFolder";        // last folder of the folder import
  static constexpr char kExtension[] = "Extension";          // last extension of the folder import
  static constexpr char kExtensionDefault[] = "txt";
  static constexpr char kSnapshot[] = "Snapshot";  // scrambled list of the sample files

  SettingsStore();

  std::int16_t ReadOption() const;
  void WriteOption(std::int16_t value);
  std::int16_t ReadOption2() const;
  void WriteOption2(std::int16_t value);
  QString ReadText1() const;
  void WriteText1(const QString& value);
  // `desktop_default` is asked only when "Text2" was never written.
  QString ReadText2(const std::function<QString()>& desktop_default) const;
  void WriteText2(const QString& value);
  std::int16_t ReadCheck1() const;
  void WriteCheck1(std::int16_t value);
  std::int16_t ReadCheck2() const;
  void WriteCheck2(std::int16_t value);
  QString ReadLastFolderDot() const;
  void WriteLastFolderDot(const QString& value);
  QString ReadLastFolder() const;
  void WriteLastFolder(const QString& value);
  QString ReadExtension() const;
  void WriteExtension(const QString& value);
  // The scrambled sample list, as UTF-8 text whose characters are the codec's codes 1 to 255
  // (stored as U+0001 to U+00FF, so every code comes back unchanged).
  std::string ReadSnapshot() const;
  void WriteSnapshot(const std::string& utf8);

  // The stored text of `key`, or `fallback` when the key was never written.
  QString ReadText(const char* key, const QString& fallback) const;
  // Stores `value` under `key` and syncs the file. Throws Failure when it cannot be written:
  // the system's reason ("Permission denied", "Is a directory") about the settings file's path.
  void WriteText(const char* key, const QString& value);
  // `key` read as a 16-bit number; throws Failure on a text that is not one.
  std::int16_t ReadNumber(const char* key, std::int16_t fallback) const;
  void WriteNumber(const char* key, std::int16_t value);

  // The 16-bit number in `text` (blanks around it allowed). Throws Failure "Type mismatch"
  // for a text that is not a whole number and "Overflow" for one outside -32768..32767.
  static std::int16_t ToInt16(const QString& text);

  // The path of the settings file.
  QString FileName() const;

  // How many writes have reached the file since the store was made.
  std::uint64_t successful_writes() const { return successful_writes_; }

 private:
  // Opens the file afresh, dropping what was not written and any failure remembered.
  void Reopen();

  // Always holds a value; made anew by Reopen.
  mutable std::optional<QSettings> settings_;
  std::uint64_t successful_writes_ = 0;
};

}  // namespace weftline
