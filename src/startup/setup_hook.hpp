#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/app.hpp"

namespace vexlora {

inline constexpr std::string_view db_file_name = "vexlora_full.db";

// The question-bank path inside a folder: exactly one "/" between them; the bare file name for an empty
// folder.
std::string join_db_path(std::string_view dir);

// The setup hook: stores "{resource dir}/vexlora_full.db" in DB_PATH; the first setting wins.
// Its only failure is the fatal stop "resource dir".
std::expected<void, std::string> setup_database_path(shell::App& app);

}  // namespace vexlora
