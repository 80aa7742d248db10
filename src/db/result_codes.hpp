#pragma once
// Short descriptions of SQLite result codes, for an engine error that carries no message.

#include <cstdint>
#include <string_view>

namespace vexlora::db {

// The description of a primary or extended result code; "Unknown error code" for any other value.
std::string_view describe_result_code(std::int32_t code);

}  // namespace vexlora::db
