#include "shell/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <optional>

#include "common/failure.h"
#include "tests/shell/gui_fixture.h"

namespace weftline {
namespace {

using testing::GuiTest;

struct NumberCase {
  const char* text;
  int value;            // when it converts
  const char* failure;  // or the failure's text
};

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

TEST_F(SettingsStoreTest, MissingKeysReadAsTheirDefaults) {
  SettingsStore store;
  EXPECT_EQ(store.ReadJoinDirection(), 1);
  EXPECT_EQ(store.ReadSeparatorChoice(), 3);
  EXPECT_EQ(store.ReadCustomSeparator(), "");
  EXPECT_EQ(store.ReadOutputFolder([] { return QString("/desk/"); }), "/desk/");
  EXPECT_EQ(store.ReadAddEnter(), 0);
  EXPECT_EQ(store.ReadRemoveBlank(), 0);
  EXPECT_EQ(store.ReadLastImportFolder(), "");
  EXPECT_EQ(store.ReadImportExtension(), "txt");
  EXPECT_EQ(store.ReadSampleList(), "");
  EXPECT_EQ(store.ReadJoinOptions(), JoinOptions{});
  EXPECT_FALSE(QFile::exists(store.FileName()));
}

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

TEST_F(SettingsStoreTest, NumbersAreWrittenAsShortestDecimalText) {
  SettingsStore store;
  store.WriteAddEnter(-7);
  store.WriteRemoveBlank(0);
  EXPECT_EQ(Stored("Check1").toString(), "-7");
  EXPECT_EQ(Stored("Check2").toString(), "0");
}

TEST_F(SettingsStoreTest, AStoredTextThatIsNoNumberFailsToRead) {
  Store("Option", "two");
  SettingsStore store;
  EXPECT_THROW(store.ReadJoinDirection(), Failure);
}

TEST_F(SettingsStoreTest, DesktopDefaultIsNotAskedWhenText2IsStored) {
  Store("Text2", "/stored/");
  SettingsStore store;
  EXPECT_EQ(store.ReadOutputFolder([]() -> QString { throw Failure("no desktop"); }), "/stored/");
}

TEST_F(SettingsStoreTest, SnapshotCodesOneTo255SurviveTheFile) {
  std::string utf8;
  for (char32_t c = 1; c <= 255; ++c) utf8 += QString(QChar(c)).toStdString();
  SettingsStore().WriteSampleList(utf8);
  EXPECT_EQ(SettingsStore().ReadSampleList(), utf8);
}

TEST_F(SettingsStoreTest, VerbatimTextsKeepBlanksAndSeparators) {
  SettingsStore store;
  for (const QString& text :
       {QString(" ; "), QString("a=b"), QString("\t"), QString("ü|x"), QString("")}) {
    store.WriteCustomSeparator(text);
    EXPECT_EQ(SettingsStore().ReadCustomSeparator(), text);
  }
}

TEST_F(SettingsStoreTest, AWriteThatCannotReachTheFileFails) {
  // A folder where the file should be: the store cannot be written, even by root.
  ASSERT_TRUE(QDir().mkpath(config_ + "/Tarnwick.ini"));
  SettingsStore store;
  EXPECT_THROW(store.WriteJoinDirection(1), Failure);
}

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
  const std::uint64_t written = store.successful_writes();
  // The failure does not stick to the store: the next write reaches the file.
  ASSERT_TRUE(QDir(QString::fromStdString(file)).removeRecursively());
  store.WriteOutputFolder("/srv/");
  EXPECT_EQ(store.successful_writes(), written + 1);
  EXPECT_EQ(Stored("Text2").toString(), "/srv/");
}

TEST_F(SettingsStoreTest, AConfigurationFolderThatTakesNoFilesFailsWithTheSystemsReason) {
  SettingsStore().WriteCustomSeparator("before");
  // Permission bits bind only a user without root's override; the folder must let that user
  // reach the file.
  for (const std::string& folder : {root_.path(), config_.toStdString()})
    ::chmod(folder.c_str(), 0755);
  ::chmod((config_ + "/Tarnwick.ini").toStdString().c_str(), 0666);
  ::chmod(config_.toStdString().c_str(), 0555);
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

// Every option away from its default, with texts that an ini file must quote or escape.
JoinOptions UnusualOptions() {
  JoinOptions o;
  o.skip_lines = 3;
  o.banner = true;
  o.banner_pattern = "# {n}, \"{name}\" = {path}; ü";
  o.line_end = LineEnd::kLf;
  o.align_columns = true;
  o.output_name = "all, of it [1].csv";
  return o;
}

using JoinOptionsStoreTest = testing::GuiTest;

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

TEST_F(JoinOptionsStoreTest, EachOptionHasItsOwnKeyAndReadableForm) {
  SettingsStore().WriteJoinOptions(UnusualOptions());
  EXPECT_EQ(Stored("SkipLines").toString(), "3");
  EXPECT_EQ(Stored("Banner").toString(), "true");
  EXPECT_EQ(Stored("BannerPattern").toString(), "# {n}, \"{name}\" = {path}; ü");
  EXPECT_EQ(Stored("LineEnd").toString(), "LF");
  EXPECT_EQ(Stored("AlignColumns").toString(), "true");
  EXPECT_EQ(Stored("OutputName").toString(), "all, of it [1].csv");
  SettingsStore().WriteJoinOptions(JoinOptions{});
  EXPECT_EQ(Stored("Banner").toString(), "false");
  EXPECT_EQ(Stored("LineEnd").toString(), "CRLF");
}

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
      {"LineEnd", "CR", [](JoinOptions& o) { o.line_end = LineEnd::kCrLf; }},
      {"LineEnd", "lf", [](JoinOptions& o) { o.line_end = LineEnd::kCrLf; }},
      {"AlignColumns", "2", [](JoinOptions& o) { o.align_columns = false; }},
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

TEST_F(JoinOptionsStoreTest, AFailedWriteSaysWhy) {
  ASSERT_TRUE(QDir().mkpath(config_ + "/Tarnwick.ini"));
  SettingsStore store;
  EXPECT_THROW(store.WriteJoinOptions(UnusualOptions()), Failure);
  // The file cannot be read either: every option reads as its default.
  EXPECT_EQ(store.ReadJoinOptions(), JoinOptions{});
}

}  // namespace
}  // namespace weftline
