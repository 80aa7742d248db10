#include "config/access.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

namespace vexlora::config {
namespace {

// The shell's core, its built-in areas and the three plugins, each with the commands that the shell can
// route for it; of these only the external-link plugin has one. Every command gets an allow and a deny
// permission; the default sets are empty.
constexpr std::string_view built_in_areas[] = {"app",  "event", "image",   "menu",  "path",
                                               "resources", "tray", "webview", "window"};

shell::PermissionManifest manifest(std::string_view identifier, std::initializer_list<std::string_view> commands) {
  shell::PermissionManifest m;
  m.identifier = identifier;
  for (std::string_view command : commands) {
    std::string full = "plugin:";
    full += identifier.starts_with("core:") ? identifier.substr(5) : identifier;
    full += '|';
    full += command;
    m.permissions.push_back({m.identifier + ":allow-" + std::string(command), {full}, {}});
    m.permissions.push_back({m.identifier + ":deny-" + std::string(command), {}, {full}});
  }
  return m;
}

}  // namespace

shell::AccessConfig build_access_config() {
  shell::AccessConfig access;
  access.vocabulary.push_back(manifest("core", {}));
  for (std::string_view area : built_in_areas) access.vocabulary.push_back(manifest("core:" + std::string(area), {}));
  access.vocabulary.push_back(manifest("store", {}));
  access.vocabulary.push_back(manifest("shell", {"open"}));
  access.vocabulary.push_back(manifest("dialog", {}));
  // Nothing is granted from it: the table stays empty, and the application declares no permissions for its
  // own commands, so those pass from its own page without a check.
  access.app_manifest = false;
  return access;
}

}  // namespace vexlora::config
