/*
 * Builds the program's fixed configuration. app_config fills the record with the build's constants
 * and a single main window. build_context_from turns any such record into the context: it builds
 * the access vocabulary, grants the record's capabilities, parses the version text into the
 * package info and copies the embedded icon pixels. A capability that resolves to nothing, or a
 * version text that does not parse, ends in fatal_stop rather than an error value.
 */
#include "config/app_context.hpp"

#include <algorithm>
#include <utility>

#include "config/access.hpp"
#include "config/embedded_assets.hpp"
#include "shell/fatal_stop.hpp"

namespace vexlora::config {
namespace {

constexpr const char* product_name = "Vexlora";
constexpr const char* version_text = "1.0.0";

WindowConfig main_window() {
  WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.create = true;
  window.title = std::string{product_name} + " - Past-Paper CBT Practice";
  window.width = 1200;
  window.height = 800;
  window.min_width = 900;
  window.min_height = 650;
  window.center = true;
  return window;
}

}  // namespace

// No capabilities are listed, so granting adds nothing to the access table for this build's own
// record.
AppConfig app_config() {
  AppConfig config;
  config.product_name = product_name;
  config.version = version_text;
  config.identifier = "com.vexlora.app";
  config.windows.push_back(main_window());
  config.content_security_policy =
      "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline'; "
      "connect-src 'self'";
  return config;
}

namespace {

PackageInfo package_info() {
  auto version = parse_semver(version_text);
  if (!version) shell::fatal_stop("invalid package version", version.error());
  PackageInfo package;
  package.name = product_name;
  package.version = std::move(*version);
  package.package_name = "vexlora";
  package.authors = "The Vexlora developers";
  package.description = "Timed past-paper and mock-exam practice for JAMB, WAEC, Post-UTME and GCE";
  return package;
}

WindowIcon window_icon() {
  WindowIcon icon;
  const auto pixels = embedded_window_icon();
  // The span's fixed extent of 1024 equals the array's 16 × 16 × 4 bytes, so the copy fills the
  // icon exactly.
  std::ranges::copy(pixels, icon.rgba.begin());
  return icon;
}

}  // namespace

AppContext build_context(shell::AssetProvider assets) { return build_context_from(app_config(), std::move(assets)); }

AppContext build_context_from(AppConfig config, shell::AssetProvider assets) {
  shell::AccessConfig access = build_access_config();
  // Runs before the record is moved into the context, because granting reads its window labels.
  if (auto granted = grant_capabilities(access, config); !granted)
    shell::fatal_stop("invalid capability", granted.error());
  return AppContext{
      .config = std::move(config),
      .assets = std::move(assets),
      .package = package_info(),
      .default_window_icon = window_icon(),
      .access = std::move(access),
  };
}

}  // namespace vexlora::config
