#pragma once
// The check that every page call passes before any handler sees it.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/access_config.hpp"
#include "shell/command_call.hpp"

namespace vexlora::shell {

// Where a call came from.
struct CallOrigin {
  std::string window_label;  // "main"
  std::string url;           // the calling page's URL as the web view reports it
};

// A command name split into its parts: "plugin:{identifier}|{command}" names a command of a plugin or of a
// built-in area of the shell; any other name is an application command.
struct CommandName {
  bool plugin = false;
  std::string_view identifier;  // empty for an application command
  std::string_view command;     // the whole name for an application command
};

CommandName parse_command_name(std::string_view name);

// Lets the call through (with the grant that matched, or nothing for an application command from the
// application's own page) or refuses it with "Command {name} not allowed by ACL".
std::expected<std::optional<AccessResolution>, std::string> check_access(const AccessConfig& access,
                                                                         std::string_view name,
                                                                         const CallOrigin& origin);

}  // namespace vexlora::shell
