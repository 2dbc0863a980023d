#include "app/window_platform.h"

#include <QLibraryInfo>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace weftline {
namespace {

constexpr char kWaylandWithoutX[] = "weftline: install qt6-wayland to run on Wayland without X";
constexpr char kNoDisplay[] =
    "weftline: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset): start "
    "it in a desktop session, or set QT_QPA_PLATFORM=offscreen to run it without a screen";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The pieces of `text` between `separator`s, empty ones left out.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The platform names of `asked` in the order Qt tries them, lower case, without their options.
std::vector<std::string> PlatformNames(const std::string& asked) {
  std::vector<std::string> names;
  for (const std::string& piece : Split(asked, ';')) {
    std::string name = Lower(piece);
    name = name.substr(0, name.find(':'));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// The platform names of the plugins in `folders`, taken from their file names as Qt's own
// plugins are named: libqNAME.so, the Wayland one libqwayland-generic.so.
std::set<std::string> InstalledPlatforms(const std::vector<std::string>& folders) {
  std::set<std::string> names;
  for (const std::string& folder : folders) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      const std::string file = Lower(it->path().filename().string());
      if (file.size() <= 7 || file.rfind("libq", 0) != 0 || file.substr(file.size() - 3) != ".so") {
        continue;
      }
      std::string name = file.substr(4, file.size() - 7);
      if (name == "wayland-generic") name = "wayland";
      names.insert(name);
    }
  }
  return names;
}

// Whether a plugin of `installed` answers to the platform `name`: Qt's Wayland platform comes
// in several plugins, and any of them shows the window.
bool HasPlugin(const std::set<std::string>& installed, const std::string& name) {
  if (name == "wayland") {
    return std::any_of(installed.begin(), installed.end(),
                       [](const std::string& n) { return n.rfind("wayland", 0) == 0; });
  }
  return installed.count(name) != 0;
}

bool IsWayland(const std::string& name) { return name.rfind("wayland", 0) == 0; }

// The refusal when none of the platforms `names`, asked for by name, can show the window.
std::string RefusalOfAsked(const PlatformSetting& setting, const std::vector<std::string>& names,
                           const std::set<std::string>& installed) {
  const std::string& first = names.front();
  if (IsWayland(first) && !HasPlugin(installed, first)) {
    if (setting.wayland_display && !setting.x_display) return kWaylandWithoutX;
    return "weftline: install qt6-wayland for Qt's platform \"" + first +
           "\" (QT_QPA_PLATFORM or -platform asks for it)";
  }
  if (first == "xcb" && HasPlugin(installed, first)) {
    return "weftline: Qt's platform \"xcb\" needs an X display, and DISPLAY is not set: set it, or "
           "choose another platform with QT_QPA_PLATFORM";
  }
  std::string choices;
  for (const std::string& name : installed) choices += (choices.empty() ? "" : ", ") + name;
  if (choices.empty()) choices = "none is installed";
  return "weftline: Qt has no platform plugin \"" + first +
         "\": choose another with QT_QPA_PLATFORM or -platform (" + choices + ")";
}

}  // namespace

PlatformSetting ReadPlatformSetting(int argc, char* argv[]) {
  PlatformSetting setting;
  setting.asked = Variable("QT_QPA_PLATFORM");
  setting.x_display = !Variable("DISPLAY").empty();
  setting.wayland_display = !Variable("WAYLAND_DISPLAY").empty();
  if (const std::string runtime = Variable("XDG_RUNTIME_DIR");
      !setting.wayland_display && !runtime.empty()) {
    std::error_code error;
    setting.wayland_display = std::filesystem::status(runtime + "/wayland-0", error).type() ==
                              std::filesystem::file_type::socket;
  }
  std::vector<std::string> plugin_roots{
      QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()};
  for (std::string& root : Split(Variable("QT_PLUGIN_PATH"), ':')) {
    plugin_roots.push_back(std::move(root));
  }
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) plugin_roots.push_back(program.parent_path().string());
  for (const std::string& root : plugin_roots)
    setting.plugin_folders.push_back(root + "/platforms");
  if (const std::string folder = Variable("QT_QPA_PLATFORM_PLUGIN_PATH"); !folder.empty()) {
    setting.plugin_folders.push_back(folder);
  }
  // Qt's own options, spelt with one dash or two; each takes the next argument as its value.
  for (int i = 1; i + 1 < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--", 2) == 0) ++arg;
    if (std::strcmp(arg, "-platform") == 0) {
      setting.asked = argv[++i];
    } else if (std::strcmp(arg, "-platformpluginpath") == 0) {
      setting.plugin_folders.emplace_back(argv[++i]);
    } else if (std::strcmp(arg, "-display") == 0) {
      setting.x_display = argv[++i][0] != '\0';
    }
  }
  return setting;
}

PlatformChoice ChoosePlatform(const PlatformSetting& setting) {
  const std::set<std::string> installed = InstalledPlatforms(setting.plugin_folders);
  const std::vector<std::string> names = PlatformNames(setting.asked);
  if (!names.empty()) {
    // Qt tries each in turn: one that can show the window is enough. A Wayland platform may
    // find its display without WAYLAND_DISPLAY, so only its plugin is looked for.
    for (const std::string& name : names) {
      if (!HasPlugin(installed, name)) continue;
      if (name != "xcb" || setting.x_display) return {};
    }
    return {{}, RefusalOfAsked(setting, names, installed)};
  }
  // Qt's own choice tries Wayland first where the session looks like one (by XDG_SESSION_TYPE,
  // or WAYLAND_DISPLAY in some builds), then X11: with an X display that one works. Without one,
  // Wayland is named to Qt, so that no build's choice is left to chance.
  if (setting.x_display) return {};
  if (setting.wayland_display) {
    if (HasPlugin(installed, "wayland")) return {"wayland", {}};
    return {{}, kWaylandWithoutX};
  }
  return {{}, kNoDisplay};
}

}  // namespace weftline
