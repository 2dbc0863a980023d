#pragma once

#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/join_options.h"
#include "shell/settings_file.h"

namespace weftline {

// The per-user store of the program's remembered choices: Tarnwick.ini in the user's
// configuration folder, group [Weftline], one text value a key. This class is the only place
// that spells a key or its default. Every write replaces the file at once (ReplaceFileWhole),
// under the file's lock from the read to the rename, so two running copies keep each other's
// keys; every read looks at the file again, so another running copy sees the last write.
//
// What lies at the file's path is never trusted: a folder, pipe, device or a link to one there
// when the store is made sets the file aside for the store's life (every read gives its default,
// nothing is written, and set_aside_reason() says why); a file over kMaxSettingsFileBytes or a
// value over kMaxStoredValueChars reads as damaged, its default, and the next write replaces
// the whole file.
class SettingsStore {
 public:
  static constexpr char kOrganization[] = "Tarnwick";
  static constexpr char kSection[] = "Weftline";

  // Keys and their defaults.
  static constexpr char kJoinDirectionKey[] = "Option";  // join direction: 1 vertical, 2 horizontal
  static constexpr std::int16_t kJoinDirectionDefault = 1;
  static constexpr char kSeparatorChoiceKey[] = "Option2";  // separator: 3 none .. 7 tab
  static constexpr std::int16_t kSeparatorChoiceDefault = 3;
  static constexpr char kCustomSeparatorKey[] = "Text1";  // custom separator, verbatim
  static constexpr char kOutputFolderKey[] = "Text2";     // output folder, verbatim
  static constexpr char kAddEnterKey[] = "Check1";        // "Add enter between files when joining"
  static constexpr char kRemoveBlankKey[] = "Check2";     // "Remove extra enters at end of file"
  static constexpr std::int16_t kCheckDefault = 0;
  static constexpr char kLastChosenOutputFolderKey[] =
      "LastFolderDot";                                          // last output folder chosen
  static constexpr char kLastImportFolderKey[] = "LastFolder";  // last folder of the folder import
  static constexpr char kImportExtensionKey[] = "Extension";  // last extension of the folder import
  static constexpr char kImportExtensionDefault[] = "txt";
  static constexpr char kSampleListKey[] = "Snapshot";  // scrambled list of the sample files
  static constexpr char kAddFilesFolderKey[] = "AddFilesFolder";  // where Add Text Files opens
  // The join's further options (JoinOptions), one key each; a key never written or holding
  // what the option cannot take reads as the option's default.
  static constexpr char kSkipLinesKey[] = "SkipLines";          // a whole number, 0 or more
  static constexpr char kBannerKey[] = "Banner";                // "true" or "false"
  static constexpr char kBannerPatternKey[] = "BannerPattern";  // verbatim
  static constexpr char kLineEndKey[] = "LineEnd";              // "CRLF", "LF", "CR" or "Keep"
  static constexpr char kAlignColumnsKey[] = "AlignColumns";    // "true" or "false"
  static constexpr char kOutputNameKey[] = "OutputName";        // a plain file name
  static constexpr char kDecompressKey[] = "Decompress";        // "true" or "false"
  static constexpr char kQuoteFieldsKey[] = "QuoteFields";      // "true" or "false"
  // "AsTheyAre", "Detect" or an encoding's name (Encoding::name).
  static constexpr char kReadEncodingKey[] = "ReadEncoding";
  static constexpr char kFallbackEncodingKey[] = "FallbackEncoding";  // an encoding's name
  // "Automatic" or the name of an encoding the output can be written in.
  static constexpr char kWriteEncodingKey[] = "WriteEncoding";
  // Where the window was and how the list's column was set, restored at the next start. A key
  // never written or holding a damaged value reads as nothing, silently.
  static constexpr char kWindowGeometryKey[] = "WindowGeometry";    // "x,y,width,height"
  static constexpr char kWindowMaximizedKey[] = "WindowMaximized";  // "true" or "false"
  static constexpr char kListColumnWidthKey[] = "ListColumnWidth";  // twips, 1 or more
  // The saved file lists last saved or opened, most recent first, one absolute path a line.
  static constexpr char kRecentListsKey[] = "RecentLists";
  static constexpr int kMaxRecentLists = 8;

  // The longest stored value that is read; a longer one is damaged and reads as its default.
  // Our longest values are paths and the scrambled sample list, far below this.
  static constexpr int kMaxStoredValueChars = 256 * 1024;

  SettingsStore();

  // "Option": the join direction.
  std::int16_t ReadJoinDirection() const;
  void WriteJoinDirection(std::int16_t value);
  // "Option2": the separator choice, a stored number of kSeparatorOptions.
  std::int16_t ReadSeparatorChoice() const;
  void WriteSeparatorChoice(std::int16_t value);
  // "Text1": the custom separator.
  QString ReadCustomSeparator() const;
  void WriteCustomSeparator(const QString& value);
  // "Text2": the output folder; `desktop_default` is asked only when it was never written.
  QString ReadOutputFolder(const std::function<QString()>& desktop_default) const;
  void WriteOutputFolder(const QString& value);
  // "Check1" and "Check2": the two enter options as check box values (0, 1 or 2).
  std::int16_t ReadAddEnter() const;
  void WriteAddEnter(std::int16_t value);
  std::int16_t ReadRemoveBlank() const;
  void WriteRemoveBlank(std::int16_t value);
  // "LastFolderDot": where the output folder chooser opens.
  QString ReadLastChosenOutputFolder() const;
  void WriteLastChosenOutputFolder(const QString& value);
  // "LastFolder" and "Extension": the folder import's last answers.
  QString ReadLastImportFolder() const;
  void WriteLastImportFolder(const QString& value);
  QString ReadImportExtension() const;
  void WriteImportExtension(const QString& value);
  // "AddFilesFolder": the folder of the files last chosen in Add Text Files; empty when none was.
  QString ReadAddFilesFolder() const;
  void WriteAddFilesFolder(const QString& value);
  // "Snapshot": the scrambled sample list, as UTF-8 text whose characters are the codec's codes 1
  // to 255 (stored as U+0001 to U+00FF, so every code comes back unchanged).
  std::string ReadSampleList() const;
  void WriteSampleList(const std::string& utf8);

  // "SkipLines" .. "WriteEncoding": the join's further options. Reading never fails: each
  // damaged value gives its option's default, silently.
  JoinOptions ReadJoinOptions() const;
  // Writes every option's key, all in one replacement of the file. Throws Failure as WriteText
  // does; none of them is written then.
  void WriteJoinOptions(const JoinOptions& options);

  // "WindowGeometry": the window's place and size when not maximised, in the desktop's
  // coordinates; nothing when absent or not four whole numbers with a positive size.
  std::optional<QRect> ReadWindowGeometry() const;
  void WriteWindowGeometry(const QRect& geometry);
  // "WindowMaximized": whether the window was maximised; false when absent or damaged.
  bool ReadWindowMaximized() const;
  void WriteWindowMaximized(bool maximized);
  // "ListColumnWidth": the width the user gave the list's column, in twips; nothing when absent
  // or not a whole number from 1 to 1,000,000.
  std::optional<int> ReadListColumnWidth() const;
  void WriteListColumnWidth(int twips);
  // The window's place and the list's column width, those given, in one replacement of the
  // file. Throws Failure as WriteText does.
  struct WindowPlace {
    std::optional<QRect> geometry;
    std::optional<bool> maximized;
    std::optional<int> column_twips;
  };
  void WriteWindowPlace(const WindowPlace& place);

  // "RecentLists": the recent saved lists, most recent first: absolute paths, at most
  // kMaxRecentLists, each once; anything else in the stored text is passed over.
  QStringList ReadRecentLists() const;
  // Stores `paths` (the first kMaxRecentLists of them). Throws Failure as WriteText does.
  void WriteRecentLists(const QStringList& paths);

  // The stored text of `key`, or `fallback` when the key was never written.
  QString ReadText(const char* key, const QString& fallback) const;
  // Stores `value` under `key` in the file. Throws Failure when it cannot be written: the
  // system's reason ("Permission denied", "Is a directory") about the settings file's path, or
  // "File too large" when the file with the value would pass kMaxSettingsFileBytes (the file
  // keeps its other keys). Does nothing while the file is set aside.
  void WriteText(const char* key, const QString& value);
  // A key and the text to store under it.
  struct KeyText {
    const char* key;
    QString value;
  };
  // Stores every value of `values` by one replacement of the file: all of them or, when it
  // throws as WriteText does, none.
  void WriteTexts(const std::vector<KeyText>& values);
  // `key` read as a 16-bit number; throws Failure on a text that is not one.
  std::int16_t ReadNumber(const char* key, std::int16_t fallback) const;
  void WriteNumber(const char* key, std::int16_t value);

  // The 16-bit number in `text` (blanks around it allowed). Throws Failure "Type mismatch"
  // for a text that is not a whole number and "Overflow" for one outside -32768..32767.
  static std::int16_t ToInt16(const QString& text);

  // The path of the settings file.
  QString FileName() const;

  // Why the file was set aside when the store was made ("Is a directory", "Not a regular
  // file"); empty when it is in use.
  const std::string& set_aside_reason() const { return set_aside_reason_; }

  // How many writes have reached the file since the store was made.
  std::uint64_t successful_writes() const { return successful_writes_; }

 private:
  // Reads "ReadEncoding", "FallbackEncoding" and "WriteEncoding" into `options`: a value that
  // names no encoding offered (or, for the output, none that can be written) leaves the
  // option's default.
  void ReadEncodingOptions(JoinOptions& options) const;
  // The text stored under `key`; nothing when it is absent or damaged.
  std::optional<QString> StoredText(const char* key) const;
  // The stored values by full key ("Weftline/Option"), as the file holds them now.
  const QHash<QString, QVariant>& Values() const;

  std::string path_;
  std::string set_aside_reason_;
  // What Values() read last, and the bytes it was read from.
  mutable QHash<QString, QVariant> values_;
  mutable std::string values_bytes_;
  std::uint64_t successful_writes_ = 0;
};

}  // namespace weftline
