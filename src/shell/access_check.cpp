/*
 * Decides whether a page call may reach its handler. An application command from the application's
 * own page passes with no grant. Any other name must have an allowed scope covering the call's
 * window and origin, and no denied scope covering it, so a denial outranks a grant.
 */
#include "shell/access_check.hpp"

#include <algorithm>

#include "shell/page_origin.hpp"

namespace vexlora::shell {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

bool covers(const CallScope& scope, const CallOrigin& origin) {
  bool window = std::ranges::any_of(scope.windows, [&](const std::string& label) {
    return label == "*" || label == origin.window_label;
  });
  if (!window) return false;
  // The application's page is judged only by app_origin; remote_origins are never compared against
  // it.
  if (is_app_url(origin.url)) return scope.app_origin;
  auto from = url_origin(origin.url);
  return std::ranges::any_of(scope.remote_origins, [&](const std::string& o) { return o == from; });
}

const CallScope* find_cover(const std::map<std::string, std::vector<CallScope>>& table,
                            std::string_view name, const CallOrigin& origin) {
  auto entry = table.find(std::string(name));
  if (entry == table.end()) return nullptr;
  // The first covering scope in table order is the one returned.
  for (const auto& scope : entry->second)
    if (covers(scope, origin)) return &scope;
  return nullptr;
}

std::string refusal(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not allowed by ACL";
  return text;
}

}  // namespace

CommandName parse_command_name(std::string_view name) {
  if (!name.starts_with(plugin_prefix)) return {false, {}, name};
  std::string_view rest = name.substr(plugin_prefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {true, rest, {}};
  // E.g. "plugin:dialog|open" gives identifier "dialog" and command "open"; without a bar the
  // command is empty.
  return {true, rest.substr(0, bar), rest.substr(bar + 1)};
}

std::expected<std::optional<AccessResolution>, std::string> check_access(const AccessConfig& access,
                                                                         std::string_view name,
                                                                         const CallOrigin& origin) {
  // The application's own commands need no grant when they come from its own page; from anywhere else
  // they are checked like any other command, which with no grant means refused.
  if (!parse_command_name(name).plugin && !access.app_manifest && is_app_url(origin.url))
    return std::optional<AccessResolution>{};

  const CallScope* grant = find_cover(access.table.allowed_commands, name, origin);
  // Both tables are keyed by the full name, plugin prefix included.
  if (!grant || find_cover(access.table.denied_commands, name, origin)) return std::unexpected(refusal(name));
  return std::optional<AccessResolution>{AccessResolution{std::string(name)}};
}

}  // namespace vexlora::shell
