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
// shell or the web view.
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
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool decorations = true;
  bool shadow = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool visible_on_all_workspaces = false;
  bool drag_drop_enabled = true;
  std::optional<std::string> theme;             // none: follow the system
  std::optional<std::string> background_color;
  std::optional<std::string> user_agent;
  std::optional<std::string> additional_browser_args;
  std::optional<std::string> data_directory;
  std::optional<std::string> proxy_url;
  std::optional<std::string> window_classname;
  std::optional<std::string> parent;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_disabled = false;
  std::optional<bool> devtools;  // none: the shell's choice for the build
  bool allow_link_preview = true;
  bool general_autofill_enabled = true;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string content_security_policy;
  bool freeze_prototype = false;
  bool global_page_interface = false;
  bool add_hashes_to_policy = true;       // the asset server may extend the page's policy
  bool local_file_protocol = false;       // no protocol serves files from disk to the page
  // Permissions of the vocabulary by identifier ("shell:allow-open", or "shell:default" for a manifest's
  // default set), granted to every configured window on the application's own page. None: no grants.
  std::vector<std::string> capabilities;
  std::vector<std::pair<std::string, std::string>> extra_headers;
  bool tray_icon = false;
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
