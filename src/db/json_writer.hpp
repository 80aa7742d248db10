#pragma once
// Compact JSON text of results, appended to a caller's buffer in one pass.
//
// Strings escape only '"', '\\' and bytes below 0x20 (\b \t \n \f \r by name, the rest as \u00xx in lower
// case); every other byte, UTF-8 included, is copied unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.hpp"

namespace vexlora::db {

void append_json_string(std::string& out, std::string_view text);
void append_json_int(std::string& out, std::int64_t value);
void append_json(std::string& out, const Exam& exam);
void append_json(std::string& out, const Subject& subject);
void append_json(std::string& out, const Question& question);
void append_json(std::string& out, const ExamCount& item);
void append_json(std::string& out, const DbStats& stats);
void append_json(std::string& out, const std::vector<Exam>& list);
void append_json(std::string& out, const std::vector<Subject>& list);
void append_json(std::string& out, const std::vector<Question>& list);
void append_json(std::string& out, const std::vector<ExamCount>& list);
void append_json(std::string& out, const std::vector<std::int64_t>& list);

// The JSON text of a value, in a buffer that starts with room for 128 bytes.
template <class T>
std::string to_json(const T& value) {
  std::string out;
  out.reserve(128);
  append_json(out, value);
  return out;
}

// A text as a JSON string value, e.g. a failed command's message.
std::string json_string(std::string_view text);

}  // namespace vexlora::db
