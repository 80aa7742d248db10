#pragma once

#include <expected>
#include <string>

#include "config/app_context.hpp"
#include "shell/access_config.hpp"

namespace vexlora::config {

// The access configuration that the application context carries: the shell's permission vocabulary and an
// empty access table.
shell::AccessConfig build_access_config();

// Grants the configured capabilities to every configured window on the application's own page: each one's
// allowed commands go to the allowed table, its denied commands to the denied table. A capability that
// names neither a permission nor a manifest's default set ("{manifest}:default") is refused by name.
std::expected<void, std::string> grant_capabilities(shell::AccessConfig& access, const AppConfig& config);

}  // namespace vexlora::config
