#pragma once

#include <string>
#include <vector>

namespace weftline {

// What Qt reads to choose the platform (X11, Wayland, offscreen, ...) that shows the window,
// gathered before QApplication exists: Qt ends the program with an abort when none of the
// platforms it tries can be loaded, before any of this program's code could say why.
struct PlatformSetting {
  // The platforms asked for, as Qt takes them: -platform NAME, else QT_QPA_PLATFORM, else
  // empty for Qt's own choice. A list separated by ';', each name possibly followed by
  // ":options".
  std::string asked;
  // DISPLAY is set, or -display names an X display.
  bool x_display = false;
  // WAYLAND_DISPLAY is set, or the socket of Wayland's default display (wayland-0 in
  // XDG_RUNTIME_DIR, where Wayland's client library looks without it) is there.
  bool wayland_display = false;
  // The folders Qt looks for platform plugins in: the platforms/ folder of each of its plugin
  // folders (its own, QT_PLUGIN_PATH's and the program's) and QT_QPA_PLATFORM_PLUGIN_PATH.
  std::vector<std::string> plugin_folders;
};

// What the program does about the platform before it makes its QApplication.
struct PlatformChoice {
  // A platform to name to Qt (as -platform) because Qt's own choice cannot show the window
  // where this one can; empty to leave the choice to Qt.
  std::string platform;
  // One line for stderr, instead of starting, when no platform can show the window: what to
  // install or set. Empty when the program can start.
  std::string refusal;
};

// The setting of this process: its environment, the Qt options among `argv` (the arguments
// Qt reads, before "--") and Qt's plugin folders.
PlatformSetting ReadPlatformSetting(int argc, char* argv[]);

// Whether and how the window can be shown under `setting`.
PlatformChoice ChoosePlatform(const PlatformSetting& setting);

}  // namespace weftline
