#pragma once
// The application context: everything that configures the program, fixed when it is built, handed to the
// shell once at start-up and only read afterwards.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/semver.hpp"
#include "shell/access_config.hpp"
#include "shell/asset_provider.hpp"

namespace vexlora::config {

// One window as the shell creates it. Sizes are logical pixels; an empty optional leaves the setting to the
// shell or the web view. Settings that GTK 3 or WebKitGTK has nothing for say so beside them.
struct WindowConfig {
  std::string label;
  std::string url;  // the page, relative to the window's own origin
  bool create = true;
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;  // false: the window manager is asked not to offer maximising
  bool minimizable = true;  // false: nor minimising
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool decorations = true;
  bool shadow = true;  // nothing to switch: the window manager draws the frame and its shadow
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;  // true: a window with an alpha channel and a see-through view background
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool content_protected = false;  // nothing to switch: X11 has no way to keep a window out of screenshots
  bool visible_on_all_workspaces = false;
  bool drag_drop_enabled = true;                // false: nothing can be dropped onto the web view
  std::optional<std::string> theme;             // "light" or "dark"; none: follow the system
  std::optional<std::string> background_color;  // the view's colour before the page paints, as GDK parses it
  std::optional<std::string> user_agent;
  std::optional<std::string> additional_browser_args;  // nothing to pass: WebKitGTK takes no browser arguments
  std::optional<std::string> data_directory;           // the web view's data and cache folder
  std::optional<std::string> proxy_url;                // the web view's proxy for every connection
  std::optional<std::string> window_classname;         // the class part of WM_CLASS
  std::optional<std::string> parent;                   // refused: the shell opens one window only
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;  // true: Ctrl with +, - and 0 zooms the page (WebKitGTK binds no keys)
  bool browser_extensions_enabled = false;  // nothing to switch: WebKitGTK has no browser extensions
  // Nothing to switch: the shell cannot answer https requests (WebKitGTK hands it custom schemes only), and
  // the page's origin on the shell's own scheme is a secure context already.
  bool use_https_scheme = false;
  bool javascript_disabled = false;
  std::optional<bool> devtools;  // none: the shell's choice for the build
  bool allow_link_preview = true;        // nothing to switch: WebKitGTK shows no link previews
  bool general_autofill_enabled = true;  // nothing to switch: WebKitGTK has no form autofill
};

struct AppConfig {
  std::string product_name;
  std::string version;     // the bundle's; nothing in the running shell shows a version
  std::string identifier;  // the bundle's; GTK and WebKit name the running program by the package name
  std::vector<WindowConfig> windows;
  std::string content_security_policy;
  bool freeze_prototype = false;  // true: Object.prototype is frozen before the page's own script runs
  // Nothing to install: the shell has no public page interface; the page always gets only the bridge.
  bool global_page_interface = false;
  bool add_hashes_to_policy = true;  // the asset server extends a page's policy with the page's hashes
  // Nothing to switch: the shell has no protocol that serves files from disk to the page.
  bool local_file_protocol = false;
  // Permissions of the vocabulary by identifier ("shell:allow-open", or "shell:default" for a manifest's
  // default set), granted to every configured window on the application's own page. None: no grants.
  std::vector<std::string> capabilities;
  std::vector<std::pair<std::string, std::string>> extra_headers;  // added to every response of the scheme
  bool tray_icon = false;  // nothing to show: the shell has no tray icon (GTK 3's status icon is deprecated)
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string package_name;
  std::string authors;
  std::string description;
};

struct WindowIcon {
  static constexpr int width = 16;
  static constexpr int height = 16;
  std::array<std::uint8_t, width * height * 4> rgba{};  // rows from top to bottom
};

struct AppContext {
  AppConfig config;
  shell::AssetProvider assets;
  PackageInfo package;
  WindowIcon default_window_icon;
  shell::AccessConfig access;
};

// Fills the context with the build's constants; runs once, on the start-up's context thread. A version text
// that is no semantic version, or a capability that names no permission, is a fatal stop.
AppContext build_context(shell::AssetProvider assets);

// The build's configuration record, as build_context fills it in.
AppConfig app_config();

// The context for a configuration record: what build_context makes of the build's own. Tests use it for a
// context with one setting changed.
AppContext build_context_from(AppConfig config, shell::AssetProvider assets);

}  // namespace vexlora::config
