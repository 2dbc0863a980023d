// Runs GoogleTest inside a QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty()) platform = "offscreen";
  // A program's screen and scale come from its definitions. A test that starts its own program
  // again for another screen or scale (both must be known before the application starts) gives
  // them to that child in WEFTLINE_TEST_SCREEN ("WIDTHxHEIGHT") and WEFTLINE_TEST_SCALE.
  std::string width, height;
#ifdef WEFTLINE_TEST_SCREEN_WIDTH
  width = std::to_string(WEFTLINE_TEST_SCREEN_WIDTH);
  height = std::to_string(WEFTLINE_TEST_SCREEN_HEIGHT);
#endif
  if (const QList<QByteArray> size = qgetenv("WEFTLINE_TEST_SCREEN").split('x'); size.size() == 2) {
    width = size[0].toStdString();
    height = size[1].toStdString();
  }
  QByteArray scale;
#ifdef WEFTLINE_TEST_SCALE_FACTOR
  scale = WEFTLINE_TEST_SCALE_FACTOR;
#endif
  if (qEnvironmentVariableIsSet("WEFTLINE_TEST_SCALE")) scale = qgetenv("WEFTLINE_TEST_SCALE");
  // A screen of the size the tests need: the offscreen platform reads it from a file.
  const weftline::testing::TempDir folder;
  if (!width.empty() && platform == "offscreen") {
    const std::string screen = folder.File(
        "screen.json", "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": " +
                           width + ", \"height\": " + height +
                           ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    platform += ":configfile=" + QByteArray::fromStdString(screen);
  }
  if (!scale.isEmpty()) qputenv("QT_SCALE_FACTOR", scale);
  qputenv("QT_QPA_PLATFORM", platform);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
