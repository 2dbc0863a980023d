/*
 * These tests cover the settings store, which keeps each value under its own key in one ini file
 * in the configuration folder. Every read looks at the file as it is now, and every write goes
 * through at once, so another store sees it. Bad text in a 16-bit number setting throws Failure,
 * while a damaged join option reads as that option's default. A failed write throws Failure with
 * the system's reason and the file's path, and leaves the file as it was. When the path holds
 * anything other than a regular file or a link to one, the store sets it aside at construction:
 * reads give defaults and writes are dropped without error. Size bounds, grouped writes and writes
 * from two processes are checked as well.
 */
#include "shell/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "tests/shell/gui_fixture.h"
#include "tests/support/encoding_options.h"
#include "tests/support/file_size_limit.h"

namespace weftline {
namespace {

using testing::GuiTest;

// One row of the conversion table: either the value expected when the text converts, or the
// failure text expected when it does not.
struct NumberCase {
  const char* text;
  int value;            // when it converts
  const char* failure;  // or the failure's text
};

// Blanks around the number, a plus sign and leading zeros are accepted. Hex and fractions are
// "Type mismatch", and anything outside -32768..32767 is "Overflow", even a value too long for any
// integer type.
TEST(SettingsNumberTest, ConvertsSixteenBitNumbersAndRejectsTheRest) {
  const NumberCase cases[] = {
      {"1", 1, nullptr},
      {" 7 ", 7, nullptr},
      {"-32768", -32768, nullptr},
      {"32767", 32767, nullptr},
      {"+5", 5, nullptr},
      {"007", 7, nullptr},
      {"", 0, "Type mismatch"},
      {"abc", 0, "Type mismatch"},
      {"1.5", 0, "Type mismatch"},
      {"-", 0, "Type mismatch"},
      {"0x10", 0, "Type mismatch"},
      {"32768", 0, "Overflow"},
      {"-32769", 0, "Overflow"},
      {"123456789012345678901", 0, "Overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.failure == nullptr) {
      EXPECT_EQ(SettingsStore::ToInt16(QString::fromLatin1(c.text)), c.value);
    } else {
      // A text that should fail but converts is flagged by ADD_FAILURE; a failure with the wrong
      // text fails EXPECT_STREQ.
      try {
        SettingsStore::ToInt16(QString::fromLatin1(c.text));
        ADD_FAILURE() << "converted";
      } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), c.failure);
      }
    }
  }
}

using SettingsStoreTest = GuiTest;

// Declared ahead of its definition so that the tests above it can use UnusualOptions.
JoinOptions UnusualOptions();

// Every getter falls back to its default when the key is missing: direction 1, separator choice 3,
// extension "txt", empty texts and default join options. Reading alone never creates the file.
TEST_F(SettingsStoreTest, MissingKeysReadAsTheirDefaults) {
  SettingsStore store;
  EXPECT_EQ(store.ReadJoinDirection(), 1);
  EXPECT_EQ(store.ReadSeparatorChoice(), 3);
  EXPECT_EQ(store.ReadCustomSeparator(), "");
  // The output folder's default comes from the function passed in, which gives the desktop folder.
  EXPECT_EQ(store.ReadOutputFolder([] { return QString("/desk/"); }), "/desk/");
  EXPECT_EQ(store.ReadAddEnter(), 0);
  EXPECT_EQ(store.ReadRemoveBlank(), 0);
  EXPECT_EQ(store.ReadLastImportFolder(), "");
  EXPECT_EQ(store.ReadImportExtension(), "txt");
  EXPECT_EQ(store.ReadSampleList(), "");
  EXPECT_EQ(store.ReadJoinOptions(), JoinOptions{});
  EXPECT_FALSE(QFile::exists(store.FileName()));
}

// The join direction is stored under the key "Option" in the section shown. A second store made
// before the write still sees the new value, because reads are not cached.
TEST_F(SettingsStoreTest, WritesLandInTarnwickIniUnderWeftlineAtOnce) {
  SettingsStore writer;
  SettingsStore other_copy;
  writer.WriteJoinDirection(2);
  writer.WriteOutputFolder("/out/");
  // Another running copy sees each write immediately.
  EXPECT_EQ(other_copy.ReadJoinDirection(), 2);
  EXPECT_EQ(other_copy.ReadOutputFolder([] { return QString("unused"); }), "/out/");
  EXPECT_EQ(writer.FileName(), config_ + "/Tarnwick.ini");
  QFile file(writer.FileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("[Weftline]")) << text.toStdString();
  EXPECT_TRUE(text.contains("Option=2")) << text.toStdString();
}

// AddEnter and RemoveBlank are stored under Check1 and Check2 as plain decimal text, sign
// included.
TEST_F(SettingsStoreTest, NumbersAreWrittenAsShortestDecimalText) {
  SettingsStore store;
  store.WriteAddEnter(-7);
  store.WriteRemoveBlank(0);
  EXPECT_EQ(Stored("Check1").toString(), "-7");
  EXPECT_EQ(Stored("Check2").toString(), "0");
}

// Unlike the join options, a stored direction that is not a number throws Failure rather than
// reading as its default.
TEST_F(SettingsStoreTest, AStoredTextThatIsNoNumberFailsToRead) {
  Store("Option", "two");
  SettingsStore store;
  EXPECT_THROW(store.ReadJoinDirection(), Failure);
}

// The default function throws, so this test passes only if the default is never asked for when
// Text2 is present.
TEST_F(SettingsStoreTest, DesktopDefaultIsNotAskedWhenText2IsStored) {
  Store("Text2", "/stored/");
  SettingsStore store;
  EXPECT_EQ(store.ReadOutputFolder([]() -> QString { throw Failure("no desktop"); }), "/stored/");
}

// Every code point from 1 to 255 is written as UTF-8 and must read back byte for byte.
TEST_F(SettingsStoreTest, SnapshotCodesOneTo255SurviveTheFile) {
  std::string utf8;
  for (char32_t c = 1; c <= 255; ++c) utf8 += QString(QChar(c)).toStdString();
  SettingsStore().WriteSampleList(utf8);
  EXPECT_EQ(SettingsStore().ReadSampleList(), utf8);
}

// The custom separator is kept exactly as typed: leading and trailing blanks, '=', a tab, a
// non-ASCII letter and the empty text.
TEST_F(SettingsStoreTest, VerbatimTextsKeepBlanksAndSeparators) {
  SettingsStore store;
  for (const QString& text :
       {QString(" ; "), QString("a=b"), QString("\t"), QString("ü|x"), QString("")}) {
    store.WriteCustomSeparator(text);
    EXPECT_EQ(SettingsStore().ReadCustomSeparator(), text);
  }
}

// The configuration folder is replaced by a plain file. Nothing is set aside at construction, but
// the first write fails with the system's "Not a directory" and names the settings file.
TEST_F(SettingsStoreTest, AWriteThatCannotReachTheFileFails) {
  // A file where the configuration folder should be: the store cannot be written, even by root.
  ASSERT_TRUE(QDir(config_).removeRecursively());
  ASSERT_TRUE(QFile(config_).open(QIODevice::WriteOnly));
  SettingsStore store;
  EXPECT_EQ(store.set_aside_reason(), "");
  try {
    store.WriteJoinDirection(1);
    ADD_FAILURE() << "the write did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.reason(), "Not a directory");
    EXPECT_EQ(failure.path(), (config_ + "/Tarnwick.ini").toStdString());
  }
}

// The file is turned into a directory so that the write fails with "Is a directory".
TEST_F(SettingsStoreTest, AFailedWriteSaysWhyAboutTheFileAndTheNextWriteMayWork) {
  const std::string file = (config_ + "/Tarnwick.ini").toStdString();
  SettingsStore store;
  store.WriteCustomSeparator("before");
  ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file)));
  try {
    store.WriteCustomSeparator("lost");
    ADD_FAILURE() << "the write did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.reason(), "Is a directory");
    EXPECT_EQ(failure.path(), file);
  }
  // successful_writes counts only writes that reached the file. After the directory is removed,
  // one more write raises it by exactly one.
  const std::uint64_t written = store.successful_writes();
  // The failure does not stick to the store: the next write reaches the file.
  ASSERT_TRUE(QDir(QString::fromStdString(file)).removeRecursively());
  store.WriteOutputFolder("/srv/");
  EXPECT_EQ(store.successful_writes(), written + 1);
  EXPECT_EQ(Stored("Text2").toString(), "/srv/");
}

// The file itself is made writable (0666) while the folder is made read-only (0555). The write is
// refused with "Permission denied" all the same, because it needs to create an entry in the
// folder. Text1 keeps its earlier value.
TEST_F(SettingsStoreTest, AConfigurationFolderThatTakesNoFilesFailsWithTheSystemsReason) {
  SettingsStore().WriteCustomSeparator("before");
  // Permission bits bind only a user without root's override; the folder must let that user
  // reach the file.
  for (const std::string& folder : {root_.path(), config_.toStdString()})
    ::chmod(folder.c_str(), 0755);
  ::chmod((config_ + "/Tarnwick.ini").toStdString().c_str(), 0666);
  ::chmod(config_.toStdString().c_str(), 0555);
  // The write runs as a user without root's override, and the result comes back as "written" or as
  // "reason | path".
  const std::optional<std::string> result = testing::RunUnprivileged([] {
    try {
      SettingsStore().WriteCustomSeparator("after");
      return std::string("written");
    } catch (const Failure& failure) {
      return failure.reason() + " | " + failure.path();
    }
  });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "Permission denied | " + (config_ + "/Tarnwick.ini").toStdString());
  EXPECT_EQ(Stored("Text1").toString(), "before");
}

TEST_F(SettingsStoreTest, AFailedWriteLeavesNothingThatALaterWriteCarriesIn) {
  SettingsStore store;
  store.WriteCustomSeparator("before");
  const QString file = config_ + "/Tarnwick.ini";
  // Writes that would make the file longer than it is fail, whoever runs the test.
  testing::FileSizeLimit limit(static_cast<rlim_t>(QFileInfo(file).size()));
  ASSERT_TRUE(limit.set());
  EXPECT_THROW(store.WriteCustomSeparator("a much longer text that does not fit"), Failure);
  ASSERT_TRUE(limit.Lift());

  // The store and the file agree on the value that stayed.
  EXPECT_EQ(store.ReadCustomSeparator(), "before");
  // A successful write after the failed one must not carry in the longer text: Text1 is still
  // "before".
  store.WriteOutputFolder("/srv/");
  EXPECT_EQ(Stored("Text1").toString(), "before");
  EXPECT_EQ(Stored("Text2").toString(), "/srv/");
  // No working copy is left behind beside the file: only the file and its lock file.
  EXPECT_EQ(QDir(config_).entryList(QDir::Files | QDir::Hidden),
            QStringList({".Tarnwick.ini.lock", "Tarnwick.ini", "user-dirs.dirs"}));
}

// Malformed lines in an existing file do not make a successful write report a failure, and the
// written value reads back.
TEST_F(SettingsStoreTest, AWriteThatSucceedsIsNeverTakenForAFailure) {
  // Lines the ini reader cannot make sense of.
  std::ofstream(config_.toStdString() + "/Tarnwick.ini") << "\x01[[=\n[Weftline\nOption=2\n";
  SettingsStore store;
  EXPECT_NO_THROW(store.WriteCustomSeparator("kept"));
  EXPECT_EQ(SettingsStore().ReadCustomSeparator(), "kept");
}

// "odd" and "eve" are both three letters long, so each rewrite leaves the file's size unchanged
// within the same moment. Both a long-lived store and a fresh one must still see every change on
// each of the 40 rounds.
TEST_F(SettingsStoreTest, EachReadSeesWhatTheFileHoldsNowEvenAtTheSameSizeAndMoment) {
  const std::string path = config_.toStdString() + "/Tarnwick.ini";
  SettingsStore store;
  for (int i = 0; i < 40; ++i) {
    const std::string value = i % 2 ? "odd" : "eve";
    // Written in place by another program: same size, within the same millisecond.
    std::ofstream(path, std::ios::trunc) << "[Weftline]\nText1=" << value << "\n";
    ASSERT_EQ(store.ReadCustomSeparator().toStdString(), value) << i;
    ASSERT_EQ(SettingsStore().ReadCustomSeparator().toStdString(), value) << i;
  }
}

// What lies at the settings path when the store is made, and how to make it.
struct PlantedCase {
  // What is at the settings path, the callback that creates it (given the path and a spare scratch
  // path), and the set-aside reason expected.
  const char* what;
  std::function<void(const std::string& path, const std::string& scratch)> plant;
  const char* reason;
};

// For each planted kind of path, the store records a reason, reads defaults, and accepts writes
// without throwing while writing nothing.
TEST_F(SettingsStoreTest, ANonRegularFileIsSetAsideNeverReadNorWritten) {
  const std::string path = config_.toStdString() + "/Tarnwick.ini";
  const PlantedCase cases[] = {
      {"a pipe", [](const std::string& p, const std::string&) { ::mkfifo(p.c_str(), 0600); },
       "Is a named pipe"},
      {"a folder",
       [](const std::string& p, const std::string&) { std::filesystem::create_directory(p); },
       "Is a directory"},
      {"a link to a device",
       [](const std::string& p, const std::string&) { ::symlink("/dev/null", p.c_str()); },
       "Is a device"},
      {"a link to a pipe",
       [](const std::string& p, const std::string& scratch) {
         ::mkfifo(scratch.c_str(), 0600);
         ::symlink(scratch.c_str(), p.c_str());
       },
       "Is a named pipe"},
      {"a link to nothing",
       [](const std::string& p, const std::string& scratch) {
         ::symlink(scratch.c_str(), p.c_str());
       },
       "Is a link that leads nowhere"},
  };
  for (const PlantedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string scratch = root_ / "scratch";
    std::filesystem::remove_all(path);
    std::filesystem::remove_all(scratch);
    c.plant(path, scratch);
    struct stat before {};
    // lstat is used so that a link itself is compared, not its target. The mode and inode before
    // and after must match, which shows the path was never replaced.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // A pipe with no writer would block an ordinary read here.
    SettingsStore store;
    EXPECT_EQ(store.set_aside_reason(), c.reason);
    EXPECT_EQ(store.ReadJoinDirection(), 1);
    EXPECT_EQ(store.ReadOutputFolder([] { return QString("/desk/"); }), "/desk/");
    EXPECT_NO_THROW(store.WriteJoinDirection(2));
    EXPECT_NO_THROW(store.WriteJoinOptions(UnusualOptions()));
    EXPECT_EQ(store.successful_writes(), 0u);
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // A write must not create a regular file at scratch by following the dangling link.
    EXPECT_FALSE(std::filesystem::exists(scratch) && std::filesystem::is_regular_file(scratch));
  }
  // The device behind the "link to a device" case must still be a character device once the cases
  // have run.
  struct stat null_device {};
  ASSERT_EQ(::stat("/dev/null", &null_device), 0);
  EXPECT_TRUE(S_ISCHR(null_device.st_mode));
}

// A link to a regular file is not set aside. Reads and writes go through to the target, the link
// stays a link, and the new key lands in the target's text.
TEST_F(SettingsStoreTest, ALinkToARegularFileIsReadAndWrittenThroughAndStaysALink) {
  const std::string target = root_.File("dotfiles/Tarnwick.ini", "[Weftline]\nText1=kept\n");
  const std::string path = config_.toStdString() + "/Tarnwick.ini";
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  SettingsStore store;
  EXPECT_EQ(store.set_aside_reason(), "");
  EXPECT_EQ(store.ReadCustomSeparator(), "kept");
  store.WriteOutputFolder("/srv/");
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(Stored("Text1").toString(), "kept");
  EXPECT_EQ(Stored("Text2").toString(), "/srv/");
  std::ifstream in(target);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Text2=/srv/"), std::string::npos) << text;
}

// A value one character over kMaxStoredValueChars makes only its own key read as the default; the
// other keys in the file still read.
TEST_F(SettingsStoreTest, AnOversizedFileOrValueReadsAsDamagedAndTheNextWriteReplacesIt) {
  const std::string path = config_.toStdString() + "/Tarnwick.ini";
  // A value just over the longest one read, beside ordinary ones.
  const std::string long_value(SettingsStore::kMaxStoredValueChars + 1, 'a');
  std::ofstream(path) << "[Weftline]\nOption=2\nText2=" << long_value << "\nText1=x\n";
  EXPECT_EQ(SettingsStore().ReadOutputFolder([] { return QString("/desk/"); }), "/desk/");
  EXPECT_EQ(SettingsStore().ReadJoinDirection(), 2);
  EXPECT_EQ(SettingsStore().ReadCustomSeparator(), "x");

  // A file over its bound is not read at all.
  std::ofstream(path, std::ios::app) << "; " << std::string(kMaxSettingsFileBytes, 'b') << "\n";
  SettingsStore store;
  EXPECT_EQ(store.ReadJoinDirection(), 1);
  EXPECT_EQ(store.ReadCustomSeparator(), "");
  store.WriteCustomSeparator("new");
  EXPECT_LT(std::filesystem::file_size(path), 1000u);
  EXPECT_EQ(SettingsStore().ReadCustomSeparator(), "new");
  EXPECT_EQ(SettingsStore().ReadJoinDirection(), 1);
}

// Every option away from its default, with texts that an ini file must quote or escape.
JoinOptions UnusualOptions() {
  JoinOptions o;
  o.skip_lines = 3;
  o.banner = true;
  o.banner_pattern = "# {n}, \"{name}\" = {path}; ü";
  o.line_end = LineEnd::kLf;
  o.align_columns = true;
  o.output_name = "all, of it [1].csv";
  o.decompress = true;
  o.quote_fields = true;
  return o;
}

using JoinOptionsStoreTest = testing::GuiTest;

// Round trips include an empty pattern, a skip count of two billion (far past the 16-bit range
// used for the direction) and an output name with blanks at both ends.
TEST_F(JoinOptionsStoreTest, WrittenOptionsComeBackInAnotherStore) {
  JoinOptions only_pattern;
  only_pattern.banner_pattern = "";
  JoinOptions large_skip;
  large_skip.skip_lines = 2'000'000'000;
  large_skip.output_name = " lead and trail ";
  for (const JoinOptions& options : {UnusualOptions(), JoinOptions{}, only_pattern, large_skip}) {
    SettingsStore().WriteJoinOptions(options);
    EXPECT_EQ(SettingsStore().ReadJoinOptions(), options);
  }
}

// Booleans are stored as "true" or "false" and line ends as words, with each option under its own
// key.
TEST_F(JoinOptionsStoreTest, EachOptionHasItsOwnKeyAndReadableForm) {
  SettingsStore().WriteJoinOptions(UnusualOptions());
  EXPECT_EQ(Stored("SkipLines").toString(), "3");
  EXPECT_EQ(Stored("Banner").toString(), "true");
  EXPECT_EQ(Stored("BannerPattern").toString(), "# {n}, \"{name}\" = {path}; ü");
  EXPECT_EQ(Stored("LineEnd").toString(), "LF");
  EXPECT_EQ(Stored("AlignColumns").toString(), "true");
  EXPECT_EQ(Stored("OutputName").toString(), "all, of it [1].csv");
  EXPECT_EQ(Stored("Decompress").toString(), "true");
  EXPECT_EQ(Stored("QuoteFields").toString(), "true");
  SettingsStore().WriteJoinOptions(JoinOptions{});
  EXPECT_EQ(Stored("Banner").toString(), "false");
  EXPECT_EQ(Stored("Decompress").toString(), "false");
  EXPECT_EQ(Stored("QuoteFields").toString(), "false");
  EXPECT_EQ(Stored("LineEnd").toString(), "CRLF");
}

TEST_F(JoinOptionsStoreTest, EachLineEndIsStoredInItsOwnWordAndComesBack) {
  const struct {
    LineEnd end;
    const char* stored;
  } cases[] = {
      {LineEnd::kCrLf, "CRLF"},
      {LineEnd::kLf, "LF"},
      {LineEnd::kCr, "CR"},
      {LineEnd::kKeep, "Keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    JoinOptions options = UnusualOptions();
    options.line_end = c.end;
    SettingsStore().WriteJoinOptions(options);
    EXPECT_EQ(Stored("LineEnd").toString(), c.stored);
    EXPECT_EQ(SettingsStore().ReadJoinOptions(), options);
  }
}

// Each case writes the unusual options, damages one key and checks that only that option falls
// back. Skip counts that are negative, not numbers, fractions or too large read as 0, but blanks
// around " 7 " are trimmed. Only "true" counts as true. Line-end words are trimmed but
// case-sensitive, so "lf" gives CRLF. An empty output name, "..", or one containing '/' reads as
// "joined.txt".
TEST_F(JoinOptionsStoreTest, ADamagedValueGivesOnlyItsOwnOptionsDefault) {
  struct Case {
    const char* key;
    const char* text;
    void (*expect)(JoinOptions&);  // turns UnusualOptions() into what is read
  } cases[] = {
      {"SkipLines", "-1", [](JoinOptions& o) { o.skip_lines = 0; }},
      {"SkipLines", "two", [](JoinOptions& o) { o.skip_lines = 0; }},
      {"SkipLines", "1.5", [](JoinOptions& o) { o.skip_lines = 0; }},
      {"SkipLines", "99999999999", [](JoinOptions& o) { o.skip_lines = 0; }},
      {"SkipLines", " 7 ", [](JoinOptions& o) { o.skip_lines = 7; }},
      {"Banner", "yes", [](JoinOptions& o) { o.banner = false; }},
      {"Banner", "", [](JoinOptions& o) { o.banner = false; }},
      {"LineEnd", "CR LF", [](JoinOptions& o) { o.line_end = LineEnd::kCrLf; }},
      {"LineEnd", "lf", [](JoinOptions& o) { o.line_end = LineEnd::kCrLf; }},
      {"LineEnd", "keep", [](JoinOptions& o) { o.line_end = LineEnd::kCrLf; }},
      {"LineEnd", " CR ", [](JoinOptions& o) { o.line_end = LineEnd::kCr; }},
      {"LineEnd", "Keep", [](JoinOptions& o) { o.line_end = LineEnd::kKeep; }},
      {"AlignColumns", "2", [](JoinOptions& o) { o.align_columns = false; }},
      {"Decompress", "on", [](JoinOptions& o) { o.decompress = false; }},
      {"QuoteFields", "", [](JoinOptions& o) { o.quote_fields = false; }},
      {"OutputName", "", [](JoinOptions& o) { o.output_name = "joined.txt"; }},
      {"OutputName", "..", [](JoinOptions& o) { o.output_name = "joined.txt"; }},
      {"OutputName", "sub/out.txt", [](JoinOptions& o) { o.output_name = "joined.txt"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    SettingsStore().WriteJoinOptions(UnusualOptions());
    Store(c.key, QString::fromUtf8(c.text));
    JoinOptions expected = UnusualOptions();
    c.expect(expected);
    EXPECT_EQ(SettingsStore().ReadJoinOptions(), expected);
  }
}

// A directory at the settings path makes the grouped write throw, and reading afterwards gives
// every option its default.
TEST_F(JoinOptionsStoreTest, AFailedWriteSaysWhy) {
  SettingsStore store;
  ASSERT_TRUE(QDir().mkpath(config_ + "/Tarnwick.ini"));
  EXPECT_THROW(store.WriteJoinOptions(UnusualOptions()), Failure);
  // The file cannot be read either: every option reads as its default.
  EXPECT_EQ(store.ReadJoinOptions(), JoinOptions{});
}

// Encoding names are stored in the catalogue's spelling: "cp1251" becomes WINDOWS-1251, "utf8"
// becomes UTF-8 and "latin2" becomes ISO-8859-2. The read key holds "AsTheyAre", "Detect" or, in
// named mode, the encoding's name, and an empty write choice is stored as "Automatic".
TEST_F(JoinOptionsStoreTest, EncodingChoicesAreStoredByTheCataloguesNames) {
  struct Case {
    JoinOptions options;
    const char* read;  // what each key holds afterwards
    const char* fallback;
    const char* write;
    JoinOptions back;  // what the next store reads
  } cases[] = {
      {JoinOptions{}, "AsTheyAre", "WINDOWS-1252", "Automatic", JoinOptions{}},
      {EncodingOptions(ReadEncoding::kDetect, "", "cp1251", "utf8"), "Detect", "WINDOWS-1251",
       "UTF-8", EncodingOptions(ReadEncoding::kDetect, "", "WINDOWS-1251", "UTF-8")},
      {EncodingOptions(ReadEncoding::kNamed, "sjis", "WINDOWS-1252", "utf-16le"), "SHIFT_JIS",
       "WINDOWS-1252", "UTF-16LE",
       EncodingOptions(ReadEncoding::kNamed, "SHIFT_JIS", "WINDOWS-1252", "UTF-16LE")},
      // UTF-32 is read, never written: the output stays automatic.
      {EncodingOptions(ReadEncoding::kNamed, "UTF-32BE", "latin2", "UTF-32LE"), "UTF-32BE",
       "ISO-8859-2", "Automatic",
       EncodingOptions(ReadEncoding::kNamed, "UTF-32BE", "ISO-8859-2", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    SettingsStore().WriteJoinOptions(c.options);
    EXPECT_EQ(Stored("ReadEncoding").toString(), c.read);
    EXPECT_EQ(Stored("FallbackEncoding").toString(), c.fallback);
    EXPECT_EQ(Stored("WriteEncoding").toString(), c.write);
    EXPECT_EQ(SettingsStore().ReadJoinOptions(), c.back);
  }
}

// A value that names no choice resets only its own setting. "Klingon", the empty text and
// "AsTheyAre" give the as-they-are mode with no name, while "detect" is accepted in lower case.
// "Detect" is no fallback name, so the fallback becomes WINDOWS-1252. UTF-32LE and unknown names
// make the write choice automatic.
TEST_F(JoinOptionsStoreTest, AnEncodingValueThatNamesNoChoiceGivesItsOwnDefault) {
  const JoinOptions chosen =
      EncodingOptions(ReadEncoding::kNamed, "EUC-JP", "WINDOWS-1250", "UTF-16BE");
  struct Case {
    const char* key;
    const char* text;
    void (*expect)(JoinOptions&);  // turns `chosen` into what is read
  } cases[] = {
      {"ReadEncoding", "Klingon",
       [](JoinOptions& o) {
         o.read_mode = ReadEncoding::kAsTheyAre;
         o.read_encoding.clear();
       }},
      {"ReadEncoding", "",
       [](JoinOptions& o) {
         o.read_mode = ReadEncoding::kAsTheyAre;
         o.read_encoding.clear();
       }},
      {"ReadEncoding", "AsTheyAre",
       [](JoinOptions& o) {
         o.read_mode = ReadEncoding::kAsTheyAre;
         o.read_encoding.clear();
       }},
      {"ReadEncoding", "detect",
       [](JoinOptions& o) {
         o.read_mode = ReadEncoding::kDetect;
         o.read_encoding.clear();
       }},
      // A name typed into the file by hand reads as the catalogue spells it.
      {"ReadEncoding", " cp1252 ", [](JoinOptions& o) { o.read_encoding = "WINDOWS-1252"; }},
      {"FallbackEncoding", "Detect", [](JoinOptions& o) { o.fallback_encoding = "WINDOWS-1252"; }},
      {"FallbackEncoding", "latin-9", [](JoinOptions& o) { o.fallback_encoding = "ISO-8859-15"; }},
      {"WriteEncoding", "UTF-32LE", [](JoinOptions& o) { o.write_encoding.clear(); }},
      {"WriteEncoding", "ebcdic", [](JoinOptions& o) { o.write_encoding.clear(); }},
      {"WriteEncoding", "Automatic", [](JoinOptions& o) { o.write_encoding.clear(); }},
      {"WriteEncoding", "utf8-bom", [](JoinOptions& o) { o.write_encoding = "UTF-8-BOM"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    // Each case first writes the chosen options, so the one overwritten key is the only difference
    // from `chosen`.
    SettingsStore().WriteJoinOptions(chosen);
    Store(c.key, QString::fromUtf8(c.text));
    JoinOptions expected = chosen;
    c.expect(expected);
    EXPECT_EQ(SettingsStore().ReadJoinOptions(), expected);
  }
}

// Recent lists keep their order, including paths with a space or a non-ASCII letter.
TEST_F(SettingsStoreTest, RecentListsComeBackInOrderAndADamagedValueGivesOnlyWhatItCan) {
  SettingsStore().WriteRecentLists({"/a/1.weftlist", "/b c/2.weftlist", "/ü/3.weftlist"});
  EXPECT_EQ(SettingsStore().ReadRecentLists(),
            (QStringList{"/a/1.weftlist", "/b c/2.weftlist", "/ü/3.weftlist"}));
  // Edited by hand or by an older copy: relative and empty entries and repeats are passed
  // over, and no more than eight are offered.
  Store("RecentLists", "rel.weftlist\n\n/1\n/1\n/2\n/3\n/4\n/5\n/6\n/7\n/8\n/9");
  EXPECT_EQ(SettingsStore().ReadRecentLists(),
            (QStringList{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}));
  SettingsStore().WriteRecentLists({});
  EXPECT_TRUE(SettingsStore().ReadRecentLists().isEmpty());
}

TEST_F(SettingsStoreTest, TwoCopiesWritingDifferentKeysAtOnceKeepEveryKey) {
  constexpr int kKeysEach = 60;
  // Keys of their own, spelled before the copies start.
  std::vector<std::string> keys;
  // Each child later writes every second key, starting from its own index, with the value i*7. The
  // keys are spelled here so that the children only write.
  for (int i = 0; i < 2 * kKeysEach; ++i) keys.push_back("Race" + std::to_string(i));
  SettingsStore().WriteCustomSeparator("before");
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> copies;
  for (int copy = 0; copy < 2; ++copy) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Each child closes its copy of the pipe's write end; otherwise read() would never see the end
    // of input. It waits until the parent closes its own write end, then writes. _exit ends the
    // child without running the parent's test teardown.
    if (child == 0) {
      ::close(start[1]);
      char byte;
      while (::read(start[0], &byte, 1) > 0) {
      }
      try {
        SettingsStore store;
        for (int i = copy; i < 2 * kKeysEach; i += 2)
          store.WriteText(keys[i].c_str(), QString::number(i * 7));
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    copies.push_back(child);
  }
  ::close(start[0]);
  // Both start writing at once.
  ::close(start[1]);
  // Both children must exit with status 0, which means none of their writes threw.
  for (const pid_t child : copies) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SettingsStore store;
  int kept = 0;
  // All 120 keys must hold their values, so neither process's write wiped out keys the other had
  // added. The earlier Text1 survives as well.
  for (int i = 0; i < 2 * kKeysEach; ++i)
    kept += store.ReadText(keys[i].c_str(), "") == QString::number(i * 7);
  EXPECT_EQ(kept, 2 * kKeysEach);
  EXPECT_EQ(store.ReadCustomSeparator(), "before");
  // The lock file is the user's alone.
  const QFileInfo lock(config_ + "/.Tarnwick.ini.lock");
  EXPECT_TRUE(lock.isFile());
  // Clearing the owner's read and write bits must leave no permission set, so the lock file is
  // readable and writable by its owner alone.
  EXPECT_EQ(lock.permissions() &
                ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
            QFile::Permissions());
}

TEST_F(SettingsStoreTest, KeysWrittenTogetherAreOneReplacementOfTheFile) {
  SettingsStore store;
  store.WriteCustomSeparator("before");
  // The counter counts each time the settings file is replaced. Writing all the join options, and
  // writing the window's place, each counts as one replacement.
  testing::ReplacementCounter replaced(config_, "Tarnwick.ini");
  store.WriteJoinOptions(UnusualOptions());
  EXPECT_EQ(replaced.Count(), 1);
  store.WriteWindowPlace({QRect(1, 2, 300, 400), true, 900});
  EXPECT_EQ(replaced.Count(), 2);
  EXPECT_EQ(SettingsStore().ReadJoinOptions(), UnusualOptions());
  EXPECT_EQ(SettingsStore().ReadWindowGeometry(), QRect(1, 2, 300, 400));
  EXPECT_TRUE(SettingsStore().ReadWindowMaximized());
  EXPECT_EQ(SettingsStore().ReadListColumnWidth(), 900);

  // A group that cannot be written leaves every key of it as it was.
  JoinOptions too_long = UnusualOptions();
  too_long.skip_lines = 9;
  // A pattern as long as the file's whole bound makes this group fail. No replacement happens, and
  // every option keeps its earlier value, including the skip count changed to 9.
  too_long.banner_pattern = std::string(kMaxSettingsFileBytes, 'p');
  EXPECT_THROW(store.WriteJoinOptions(too_long), Failure);
  EXPECT_EQ(SettingsStore().ReadJoinOptions(), UnusualOptions());
  EXPECT_EQ(replaced.Count(), 2);
}

// kMaxStoredValueChars copies of 0x1F, at four escaped bytes each, would take the file past
// kMaxSettingsFileBytes. The write is refused with "File too large", the file stays within its
// bound, and the other keys remain. The same number of plain letters fits and reads back.
TEST_F(SettingsStoreTest, AValueThatWouldMakeTheFileTooLargeToReadIsRefusedAndTheOtherKeysStay) {
  const QString file = config_ + "/Tarnwick.ini";
  SettingsStore store;
  store.WriteCustomSeparator("kept");
  store.WriteOutputFolder("/srv/");
  // Control characters are stored escaped, four bytes each: the longest value that is read,
  // in them, would make the file larger than the largest one read.
  const QString escaped(SettingsStore::kMaxStoredValueChars, QChar(0x1F));
  try {
    store.WriteOutputFolder(escaped);
    ADD_FAILURE() << "the value was written";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.reason(), "File too large");
    EXPECT_EQ(failure.path(), file.toStdString());
  }
  EXPECT_LE(QFileInfo(file).size(), kMaxSettingsFileBytes);
  EXPECT_EQ(SettingsStore().ReadCustomSeparator(), "kept");
  EXPECT_EQ(SettingsStore().ReadOutputFolder([] { return QString("/desk/"); }), "/srv/");
  // As long a value of characters stored as they are fits, and reads back.
  const QString longest(SettingsStore::kMaxStoredValueChars, QLatin1Char('a'));
  store.WriteOutputFolder(longest);
  EXPECT_EQ(SettingsStore().ReadOutputFolder([] { return QString("/desk/"); }), longest);
  EXPECT_EQ(SettingsStore().ReadCustomSeparator(), "kept");
}

// Editing Text1 in the window saves it at once. A value too large to store is reported as
// "Settings could not be saved: path: reason", and both stored texts keep their earlier values.
TEST_F(SettingsStoreTest, AValueTooLargeToKeepIsReportedAsAFailedWriteOfTheWindow) {
  auto form = LoadForm();
  form->Text1->setText("; ");
  form->Text2->setText("/kept/");
  // The custom separator takes any length.
  form->Text1->setText(QString(SettingsStore::kMaxStoredValueChars, QChar(0x1F)));
  EXPECT_EQ(dialogs_.MessageTexts(), QStringList{"Settings could not be saved: " + config_ +
                                                 "/Tarnwick.ini: File too large"});
  EXPECT_EQ(Stored("Text1").toString(), "; ");
  EXPECT_EQ(Stored("Text2").toString(), "/kept/");
}

// Byte-order-mark characters at the start, alone, repeated, or after quoting and escapes must all
// round-trip, both through the store and through the fixture's own reader of the key.
TEST_F(SettingsStoreTest, TextsWithByteOrderMarksReadBackEqual) {
  const QChar mark(0xFEFF);
  const QString texts[] = {
      QString(mark) + mark + "abc",  // two at the start
      QString(mark),
      QString(mark) + mark + mark,
      QString(mark) + "a,b",         // quoted
      QString(" ") + mark,           // quoted for its blank
      QString("\x01") + mark,        // after an escape
      QString("\x01") + "a" + mark,  // after an escaped hex digit
      QString("\"") + mark,          // after an escaped quote
      QString("\\") + mark + "x",    // after an escaped backslash
      QString(mark) + "@x",
      QString("x") + mark,
  };
  SettingsStore store;
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_NO_THROW(store.WriteCustomSeparator(text));
    EXPECT_EQ(SettingsStore().ReadCustomSeparator(), text);
    EXPECT_EQ(Stored("Text1").toString(), text);
  }
}

// This test needs root, so that the link can be made to belong to another user id in a
// world-writable folder with the sticky bit. The store sets that link aside with a reason and
// reads the default. Its write leaves both the target's bytes and the link unchanged.
TEST_F(SettingsStoreTest, ALinkPlantedInASharedConfigurationFolderIsNeitherReadNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  const std::string mine = root_.File("mine/notes.txt", "[Weftline]\nText2=/theirs/\n");
  const std::string path = config_.toStdString() + "/Tarnwick.ini";
  ASSERT_EQ(::symlink(mine.c_str(), path.c_str()), 0);
  ASSERT_EQ(::lchown(path.c_str(), 65533, 65533), 0);
  ASSERT_EQ(::chmod(config_.toStdString().c_str(), 01777), 0);
  SettingsStore store;
  EXPECT_EQ(store.set_aside_reason(),
            "Is a link that another user made in a shared folder; it is not followed");
  EXPECT_EQ(store.ReadOutputFolder([] { return QString("/desk/"); }), "/desk/");
  store.WriteOutputFolder("/srv/");
  EXPECT_EQ(testing::ReadBytes(mine), "[Weftline]\nText2=/theirs/\n");
  EXPECT_TRUE(std::filesystem::is_symlink(path));
}

}  // namespace
}  // namespace weftline
