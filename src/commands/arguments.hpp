#pragma once
// Decoding one command argument from the call's payload, with the rejection text of a bad one.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "shell/command_call.hpp"

namespace vexlora {

// A JSON string, unchanged; the view points into the payload.
std::expected<std::string_view, std::string> decode_text(const shell::Payload& payload, std::string_view command,
                                                         std::string_view key);

// A JSON integer in the signed 64-bit range.
std::expected<std::int64_t, std::string> decode_i64(const shell::Payload& payload, std::string_view command,
                                                    std::string_view key);

// What a JSON value is, as a type error names it: "null", "boolean `true`", "integer `5`", ...
std::string describe_found(const nlohmann::json& value);

}  // namespace vexlora
