#include "startup/setup_hook.hpp"

#include "db/db_path.hpp"
#include "shell/fatal_stop.hpp"

namespace vexlora {

std::string join_db_path(std::string_view dir) {
  std::string path{dir};
  // Like the system's own path join: no separator after a folder that already ends in one, nor after an
  // empty folder, which would otherwise turn the relative name into one at the root.
  if (!path.empty() && path.back() != '/') path += '/';
  path += db_file_name;
  return path;
}

std::expected<void, std::string> setup_database_path(shell::App& app) {
  auto dir = shell::resource_dir(app);
  if (!dir) shell::fatal_stop("resource dir", dir.error().debug_text);
  // A path offered after the first is dropped without a word.
  (void)db_path::set(join_db_path(*dir));
  return {};
}

}  // namespace vexlora
