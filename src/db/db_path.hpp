#pragma once
// DB_PATH: the process-wide, set-once cell that holds the question-bank file path.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vexlora::db_path {

// Stores the path when the cell is still empty. A setter that finds the cell set, or that waited while
// another caller set it, gets its path back. Concurrent setters are serialized.
std::expected<void, std::string> set(std::string path);

// The stored path once the cell is set; nothing while it is empty or still being set. Never waits.
std::optional<std::string_view> get();

}  // namespace vexlora::db_path
