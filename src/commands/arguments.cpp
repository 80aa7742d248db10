/*
 * Decodes one command argument from a call's payload, either as a string or as a signed 64-bit
 * integer, or returns the text that rejects it. member finds the key in a JSON object payload and
 * rejects a bytes payload or a missing key. decode_text and decode_i64 then check the value's
 * type, and describe_found names a wrong value inside the type error. Every rejection reads
 * "invalid args `key` for command `command`: detail".
 */
#include "commands/arguments.hpp"

#include <limits>

#include "db/json_writer.hpp"

namespace vexlora {
namespace {

// Because this returns std::unexpected, a caller can return it straight into a std::expected of
// any value type.
std::unexpected<std::string> rejection(std::string_view command, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += detail;
  return std::unexpected(std::move(text));
}

// The member `key` of the payload's object, or the rejection for a bytes payload or a missing key.
std::expected<const nlohmann::json*, std::string> member(const shell::Payload& payload, std::string_view command,
                                                         std::string_view key) {
  const auto* json = std::get_if<nlohmann::json>(&payload);
  if (json == nullptr) {
    std::string detail = "command ";
    detail += command;
    detail += " expected a value for key ";
    detail += key;
    detail += " but the IPC call used a bytes payload";
    return rejection(command, key, detail);
  }
  // A payload that is JSON but not an object, such as an array or a bare string, gets the same
  // missing-key rejection as an object that lacks the key.
  if (json->is_object()) {
    if (auto it = json->find(key); it != json->end()) return &*it;
  }
  std::string detail = "command ";
  detail += command;
  detail += " missing required key ";
  detail += key;
  return rejection(command, key, detail);
}

}  // namespace

std::string describe_found(const nlohmann::json& value) {
  using value_t = nlohmann::json::value_t;
  switch (value.type()) {
    case value_t::null: return "null";
    case value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // An unsigned value is printed from its uint64_t, so a number above the signed range, such as
    // 18446744073709551615, is shown exactly as sent.
    case value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    // The library writes a double in its shortest form that reads back as the same number.
    case value_t::number_float: return "floating point `" + value.dump() + "`";
    // The found string is quoted and escaped by db::json_string, so control characters or quotes
    // in it cannot break the message.
    case value_t::string: return "string " + db::json_string(value.get_ref<const std::string&>());
    case value_t::array: return "sequence";
    case value_t::object: return "map";
    case value_t::binary: return "byte array";
    // A discarded value has no wording of its own and falls through to "null" below.
    case value_t::discarded: break;
  }
  return "null";
}

std::expected<std::string_view, std::string> decode_text(const shell::Payload& payload, std::string_view command,
                                                         std::string_view key) {
  auto value = member(payload, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  // The view borrows the payload's string, so it is valid only while the payload lives.
  if ((*value)->is_string()) return std::string_view((*value)->get_ref<const std::string&>());
  return rejection(command, key, "invalid type: " + describe_found(**value) + ", expected a string");
}

std::expected<std::int64_t, std::string> decode_i64(const shell::Payload& payload, std::string_view command,
                                                    std::string_view key) {
  auto value = member(payload, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  const nlohmann::json& v = **value;
  // is_number_integer also holds for unsigned values, so those are excluded here and range-checked
  // below.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    // For example, 9223372036854775807 is accepted, while 9223372036854775808 gets "invalid value"
    // rather than "invalid type".
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(n);
    return rejection(command, key, "invalid value: integer `" + std::to_string(n) + "`, expected i64");
  }
  // A float is rejected even when it is whole: 5.0 yields "invalid type: floating point `5.0`,
  // expected i64".
  return rejection(command, key, "invalid type: " + describe_found(v) + ", expected i64");
}

}  // namespace vexlora
