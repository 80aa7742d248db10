#pragma once
// The shell's access configuration: what the page may call besides the application's own commands.
// Built once with the application context and only read afterwards.

#include <map>
#include <string>
#include <vector>

namespace vexlora::shell {

// One permission of the vocabulary: the commands it allows, or the commands it denies.
struct Permission {
  std::string identifier;  // "{manifest}:allow-{command}" or "{manifest}:deny-{command}"
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// The permissions of the shell's core, of one built-in area or of one plugin. The vocabulary is what grants
// are made from; by itself it grants nothing.
struct PermissionManifest {
  std::string identifier;  // "core", "core:{area}" or the plugin's identifier
  std::vector<std::string> default_set;
  std::vector<Permission> permissions;
};

// Which calls a grant or a denial covers.
struct CallScope {
  std::vector<std::string> windows;  // window labels; "*" covers every window
  bool app_origin = false;           // the application's own page
  std::vector<std::string> remote_origins;  // origins such as "https://example.org"
};

// Values that a command may read to limit what it does; opaque to the check itself.
struct ScopeEntry {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct AccessTable {
  std::map<std::string, std::vector<CallScope>> allowed_commands;  // keyed by full command name
  std::map<std::string, std::vector<CallScope>> denied_commands;
  std::map<std::string, ScopeEntry> command_scopes;
  ScopeEntry global_scope;
};

struct AccessConfig {
  std::vector<PermissionManifest> vocabulary;
  AccessTable table;
  // True would mean that the application declares permissions for its own commands, so that they are
  // checked like plugin commands. Ours declares none.
  bool app_manifest = false;
};

}  // namespace vexlora::shell
