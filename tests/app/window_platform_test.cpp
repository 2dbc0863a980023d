// The platform check before the window program makes its QApplication: which sessions it
// starts in, which platform it names to Qt, and what it says where none can show the window.
#include "app/window_platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

// Several cases expect this refusal word for word.
constexpr char kWaylandWithoutX[] = "weftline: install qt6-wayland to run on Wayland without X";

// Plugin folders as a Qt installation lays them out: with only the X11 platform, with the
// Wayland one too, and none at all.
enum class Plugins { kX11, kWayland, kNone };

// Each test gets its own temporary tree holding three platform-plugin folders, one for each
// Plugins value.
class WindowPlatformTest : public ::testing::Test {
 protected:
  WindowPlatformTest() {
    // The X11 and Wayland folders hold the same four non-Wayland plugins. These match the names
    // "minimal, offscreen, vnc, xcb" that the unknown-platform case expects in its refusal.
    for (const char* file : {"libqxcb.so", "libqoffscreen.so", "libqminimal.so", "libqvnc.so"}) {
      folders_.File("x11/platforms/" + std::string(file));
      folders_.File("wayland/platforms/" + std::string(file));
    }
    // Only the Wayland folder has these two, so a Wayland session can be run only with that
    // folder.
    folders_.File("wayland/platforms/libqwayland-generic.so");
    folders_.File("wayland/platforms/libqwayland-egl.so");
    // An existing but empty folder, for the case whose refusal says none is installed.
    folders_.Dir("none/platforms");
  }

  std::string Folder(Plugins plugins) const {
    switch (plugins) {
      case Plugins::kX11:
        return folders_ / "x11/platforms";
      case Plugins::kWayland:
        return folders_ / "wayland/platforms";
      case Plugins::kNone:
        break;
    }
    return folders_ / "none/platforms";
  }

  testing::TempDir folders_;
};

// Each case feeds ChoosePlatform a session and one plugin folder. It then checks the platform
// named to Qt, where an empty name leaves the choice to Qt. It also checks the refusal, whole or
// by the words it must hold.
TEST_F(WindowPlatformTest, EachSessionGetsAPlatformThatShowsTheWindowOrALineThatSaysWhy) {
  // A refusal of "" means the window may be shown; nullptr skips the whole-line check, leaving
  // only the words in refusal_holds.
  struct Case {
    const char* name;
    const char* asked;  // -platform or QT_QPA_PLATFORM
    bool x_display;
    bool wayland_display;
    Plugins plugins;
    const char* platform;  // named to Qt
    // The refusal, whole, or nothing; and words it must hold when `refusal_holds` is given.
    const char* refusal;
    std::vector<const char*> refusal_holds;
  };
  const Case cases[] = {
      {"wayland without X, no Wayland plugin",
       "",
       false,
       true,
       Plugins::kX11,
       "",
       kWaylandWithoutX,
       {}},
      {"wayland without X, the plugin there",
       "",
       false,
       true,
       Plugins::kWayland,
       "wayland",
       "",
       {}},
      {"X11", "", true, false, Plugins::kX11, "", "", {}},
      {"wayland with XWayland, no Wayland plugin", "", true, true, Plugins::kX11, "", "", {}},
      {"wayland with XWayland and the plugin: Qt's own choice",
       "",
       true,
       true,
       Plugins::kWayland,
       "",
       "",
       {}},
      {"no display",
       "",
       false,
       false,
       Plugins::kWayland,
       "",
       nullptr,
       {"DISPLAY and WAYLAND_DISPLAY are unset", "QT_QPA_PLATFORM=offscreen"}},
      {"no display, offscreen asked", "offscreen", false, false, Plugins::kX11, "", "", {}},
      {"offscreen with its options",
       "offscreen:configfile=/tmp/s.json",
       false,
       false,
       Plugins::kX11,
       "",
       "",
       {}},
      {"names in any case", "OffScreen", false, false, Plugins::kX11, "", "", {}},
      {"wayland asked without X, no plugin",
       "wayland",
       false,
       true,
       Plugins::kX11,
       "",
       kWaylandWithoutX,
       {}},
      {"wayland asked, no plugin, an X display there",
       "wayland",
       true,
       true,
       Plugins::kX11,
       "",
       nullptr,
       {"install qt6-wayland", "\"wayland\""}},
      {"wayland-egl asked, no plugin",
       "wayland-egl",
       true,
       false,
       Plugins::kX11,
       "",
       nullptr,
       {"install qt6-wayland", "\"wayland-egl\""}},
      {"wayland asked, the plugin there, no WAYLAND_DISPLAY",
       "wayland",
       false,
       false,
       Plugins::kWayland,
       "",
       "",
       {}},
      {"xcb asked without DISPLAY",
       "xcb",
       false,
       true,
       Plugins::kWayland,
       "",
       nullptr,
       {"\"xcb\" needs an X display", "DISPLAY is not set"}},
      {"xcb asked with DISPLAY", "xcb", true, false, Plugins::kX11, "", "", {}},
      {"a platform Qt does not have",
       "nosuch",
       true,
       false,
       Plugins::kX11,
       "",
       nullptr,
       {"no platform plugin \"nosuch\"", "minimal, offscreen, vnc, xcb"}},
      {"a list whose second platform works", "wayland;xcb", true, true, Plugins::kX11, "", "", {}},
      {"a list where none works",
       "nosuch;wayland",
       false,
       true,
       Plugins::kX11,
       "",
       nullptr,
       {"no platform plugin \"nosuch\""}},
      {"no plugins at all",
       "offscreen",
       false,
       false,
       Plugins::kNone,
       "",
       nullptr,
       {"no platform plugin \"offscreen\"", "none is installed"}},
  };
  // SCOPED_TRACE puts the case's name on any failure inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformSetting setting;
    setting.asked = c.asked;
    setting.x_display = c.x_display;
    setting.wayland_display = c.wayland_display;
    // A folder that does not exist comes first: the choice must pass it over and find the plugins
    // in the second.
    setting.plugin_folders = {folders_ / "missing/platforms", Folder(c.plugins)};
    const PlatformChoice choice = ChoosePlatform(setting);
    EXPECT_EQ(choice.platform, c.platform);
    if (c.refusal != nullptr) {
      EXPECT_EQ(choice.refusal, c.refusal);
    }
    for (const char* words : c.refusal_holds) {
      EXPECT_NE(choice.refusal.find(words), std::string::npos) << choice.refusal;
    }
    // Every refusal, whole or partial, must be a single line.
    EXPECT_EQ(choice.refusal.find('\n'), std::string::npos);
  }
}

// The Wayland plugin is searched for in every folder given, not just the first.
TEST_F(WindowPlatformTest, AnyPluginFolderOfQtsCanHoldTheWaylandPlugin) {
  PlatformSetting setting;
  setting.wayland_display = true;
  setting.plugin_folders = {Folder(Plugins::kX11), Folder(Plugins::kNone)};
  EXPECT_EQ(ChoosePlatform(setting).refusal, kWaylandWithoutX);
  // Adding the folder that holds it, last, turns the refusal into a Wayland choice.
  setting.plugin_folders.push_back(Folder(Plugins::kWayland));
  EXPECT_EQ(ChoosePlatform(setting).platform, "wayland");
}

// Sets environment variables for one test and puts back what was there.
class ScopedEnvironment {
 public:
  // A null value unsets the variable. The earlier value, or its absence as nullopt, is saved so
  // the destructor can put it back.
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = ::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  // Variables that were unset before are unset again rather than left empty.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(WindowPlatformTest, TheSettingIsReadAsQtReadsItFromTheEnvironmentAndItsOptions) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* qt_qpa_platform;
    const char* display;
    const char* wayland_display;
    const char* asked;
    bool x_display;
    bool wayland;
  };
  // Each case sets QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY, with nullptr for unset, and
  // passes the options in args. The last three fields are the expected asked platform and display
  // flags.
  const Case cases[] = {
      {"environment only", {}, "offscreen", ":1", "wayland-1", "offscreen", true, true},
      {"empty variables are unset", {}, "", "", "", "", false, false},
      {"-platform over QT_QPA_PLATFORM",
       {"-platform", "wayland"},
       "xcb",
       nullptr,
       nullptr,
       "wayland",
       false,
       false},
      {"--platform as well",
       {"--platform", "minimal"},
       nullptr,
       nullptr,
       nullptr,
       "minimal",
       false,
       false},
      {"-display names an X display", {"-display", ":3"}, nullptr, nullptr, "w", "", true, true},
      {"an option without its value",
       {"-platform"},
       "offscreen",
       nullptr,
       nullptr,
       "offscreen",
       false,
       false},
  };
  for (const Case& c : cases) {
    // XDG_RUNTIME_DIR points at the empty temporary tree, so no wayland-0 socket there can make
    // wayland_display true.
    SCOPED_TRACE(c.name);
    // A runtime folder without Wayland's default display.
    const ScopedEnvironment environment{{"QT_QPA_PLATFORM", c.qt_qpa_platform},
                                        {"DISPLAY", c.display},
                                        {"WAYLAND_DISPLAY", c.wayland_display},
                                        {"XDG_RUNTIME_DIR", folders_.root().c_str()}};
    // argv is built as main receives it: the program's name first, a null pointer last, and argc
    // one less than the vector's size.
    std::vector<char*> argv{const_cast<char*>("weftline")};
    for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    const PlatformSetting setting =
        ReadPlatformSetting(static_cast<int>(argv.size()) - 1, argv.data());
    EXPECT_EQ(setting.asked, c.asked);
    EXPECT_EQ(setting.x_display, c.x_display);
    EXPECT_EQ(setting.wayland_display, c.wayland);
  }
}

// With WAYLAND_DISPLAY unset, a wayland-0 entry in the runtime folder counts as a Wayland display
// only when it is a socket.
TEST_F(WindowPlatformTest, WaylandsDefaultDisplayCountsWithoutWaylandDisplay) {
  testing::TempDir runtime;
  const auto wayland_display = [&runtime] {
    const ScopedEnvironment environment{{"WAYLAND_DISPLAY", nullptr},
                                        {"XDG_RUNTIME_DIR", runtime.root().c_str()}};
    std::vector<char*> argv{const_cast<char*>("weftline"), nullptr};
    return ReadPlatformSetting(1, argv.data()).wayland_display;
  };
  // A regular file of that name does not count.
  runtime.File("wayland-0", "not a socket");
  EXPECT_FALSE(wayland_display());
  std::filesystem::remove(runtime / "wayland-0");
  // Binding a Unix socket makes its file in the runtime folder; the test never calls listen, and
  // the file alone is expected to count.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = runtime / "wayland-0";
  // sun_path has a fixed size, and the path with its terminator must fit.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  // copy writes no terminator; the zeroed address supplies it.
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_TRUE(wayland_display());
  ::close(listener);
}

// Qt's plugin folders come from several places: each QT_PLUGIN_PATH entry (colon-separated) gets
// "/platforms" added, while QT_QPA_PLATFORM_PLUGIN_PATH and -platformpluginpath are used as given.
TEST_F(WindowPlatformTest, QtsPluginFoldersAreAllLookedIn) {
  const ScopedEnvironment environment{
      {"QT_PLUGIN_PATH", (folders_ / "a:" + folders_ / "b").c_str()},
      {"QT_QPA_PLATFORM_PLUGIN_PATH", (folders_ / "direct").c_str()}};
  // argc is 3: the program's name, the option and its value.
  std::vector<char*> argv{const_cast<char*>("weftline"), const_cast<char*>("-platformpluginpath"),
                          const_cast<char*>("/given"), nullptr};
  const std::vector<std::string> folders = ReadPlatformSetting(3, argv.data()).plugin_folders;
  const auto has = [&folders](const std::string& folder) {
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
  };
  // Qt's installed plugin folder is also among those looked in.
  EXPECT_TRUE(has(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms"));
  EXPECT_TRUE(has(folders_ / "a/platforms"));
  EXPECT_TRUE(has(folders_ / "b/platforms"));
  EXPECT_TRUE(has(folders_ / "direct"));
  EXPECT_TRUE(has("/given"));
  // The program's own folder, where Qt looks as well.
  EXPECT_TRUE(
      has(std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/platforms"));
}

}  // namespace
}  // namespace weftline
