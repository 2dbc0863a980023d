// Runs GoogleTest inside a QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty()) platform = "offscreen";
#ifdef WEFTLINE_TEST_SCREEN_WIDTH
  // A screen of the size the tests need: the offscreen platform reads it from a file.
  const weftline::testing::TempDir folder;
  const std::string screen = folder.File(
      "screen.json", "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": " +
                         std::to_string(WEFTLINE_TEST_SCREEN_WIDTH) +
                         ", \"height\": " + std::to_string(WEFTLINE_TEST_SCREEN_HEIGHT) +
                         ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
  if (platform == "offscreen") platform += ":configfile=" + QByteArray::fromStdString(screen);
#endif
#ifdef WEFTLINE_TEST_SCALE_FACTOR
  // The scale must be known before the application starts.
  qputenv("QT_SCALE_FACTOR", WEFTLINE_TEST_SCALE_FACTOR);
#endif
  qputenv("QT_QPA_PLATFORM", platform);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
