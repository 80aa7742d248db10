#include "config/access.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

const shell::Permission* find_permission(const shell::AccessConfig& access, std::string_view identifier) {
  for (const shell::PermissionManifest& m : access.vocabulary) {
    auto it = std::ranges::find(m.permissions, identifier, &shell::Permission::identifier);
    if (it != m.permissions.end()) return &*it;
  }
  return nullptr;
}

const shell::PermissionManifest* find_default_set(const shell::AccessConfig& access, std::string_view identifier) {
  constexpr std::string_view suffix = ":default";
  if (!identifier.ends_with(suffix)) return nullptr;
  identifier.remove_suffix(suffix.size());
  auto it = std::ranges::find(access.vocabulary, identifier, &shell::PermissionManifest::identifier);
  return it == access.vocabulary.end() ? nullptr : &*it;
}

// The permissions that one capability stands for; a default set lists permissions of its own manifest.
std::expected<std::vector<const shell::Permission*>, std::string> resolve(const shell::AccessConfig& access,
                                                                          std::string_view capability) {
  if (const shell::Permission* permission = find_permission(access, capability))
    return std::vector<const shell::Permission*>{permission};
  const shell::PermissionManifest* manifest = find_default_set(access, capability);
  if (!manifest) return std::unexpected("unknown capability " + std::string(capability));
  std::vector<const shell::Permission*> permissions;
  for (const std::string& member : manifest->default_set) {
    const shell::Permission* permission = find_permission(access, member);
    if (!permission) return std::unexpected("the default set of " + manifest->identifier + " names " + member);
    permissions.push_back(permission);
  }
  return permissions;
}

}  // namespace

shell::AccessConfig build_access_config() {
  shell::AccessConfig access;
  access.vocabulary.push_back(manifest("core", {}));
  for (std::string_view area : built_in_areas) access.vocabulary.push_back(manifest("core:" + std::string(area), {}));
  access.vocabulary.push_back(manifest("store", {}));
  access.vocabulary.push_back(manifest("shell", {"open"}));
  access.vocabulary.push_back(manifest("dialog", {}));
  // Grants come only from the configured capabilities. The application declares no permissions for its own
  // commands, so those pass from its own page without a check.
  access.app_manifest = false;
  return access;
}

std::expected<void, std::string> grant_capabilities(shell::AccessConfig& access, const AppConfig& config) {
  shell::CallScope scope;
  for (const WindowConfig& window : config.windows) scope.windows.push_back(window.label);
  scope.app_origin = true;
  for (const std::string& capability : config.capabilities) {
    auto permissions = resolve(access, capability);
    if (!permissions) return std::unexpected(permissions.error());
    for (const shell::Permission* permission : *permissions) {
      for (const std::string& command : permission->allow) access.table.allowed_commands[command].push_back(scope);
      for (const std::string& command : permission->deny) access.table.denied_commands[command].push_back(scope);
    }
  }
  return {};
}

}  // namespace vexlora::config
