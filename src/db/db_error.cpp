/*
 * Builds DbError values from failed SQLite calls and renders each DbError kind as the text a
 * failed command answers. engine_error and prepare_error read the handle's current message, so
 * they must run before another call on that handle replaces it. display dispatches on the
 * variant's held kind to the matching overload of Display.
 */
#include "db/db_error.hpp"

#include <sqlite3.h>

#include "db/result_codes.hpp"

namespace vexlora::db {
namespace {

// A null message pointer gives no message rather than an empty one; any other is converted with
// utf8_lossy.
std::optional<std::string> message_of(sqlite3* db) {
  const char* m = sqlite3_errmsg(db);
  if (m == nullptr) return std::nullopt;
  return utf8_lossy(m);
}

// Primary codes that name a condition of their own; anything else is a generic SQL error.
bool is_specific(std::int32_t primary) {
  // Primary code 1, the generic error a syntax mistake gives, falls outside every range, so
  // prepare_error goes on to look for an offset.
  return (primary >= 2 && primary <= 15) || (primary >= 17 && primary <= 23) || primary == 25 ||
         primary == 26;
}

struct Display {
  std::string operator()(const EngineError& e) const {
    // The handle's message wins; without one the text is built from the code, e.g. code 5 gives
    // 'Error code 5: The database file is locked'.
    if (e.message) return *e.message;
    std::string text = "Error code ";
    text += std::to_string(e.code);
    text += ": ";
    text += describe_result_code(e.code);
    return text;
  }
  std::string operator()(const SqlInputError& e) const {
    return e.message + " in " + e.sql + " at offset " + std::to_string(e.offset);
  }
  std::string operator()(const InvalidPathError& e) const { return "Invalid path: " + utf8_lossy(e.path); }
  std::string operator()(const NulInPathError& e) const {
    return "nul byte found in provided data at position: " + std::to_string(e.position);
  }
  std::string operator()(const SingleThreadError&) const {
    return "SQLite was compiled or configured for single-threaded use only";
  }
  std::string operator()(const NoRowsError&) const { return "Query returned no rows"; }
  std::string operator()(const ColumnIndexError& e) const {
    return "Invalid column index: " + std::to_string(e.index);
  }
  std::string operator()(const ColumnTypeError& e) const {
    std::string text = "Invalid column type ";
    text += name_of(e.found);
    text += " at index: " + std::to_string(e.index) + ", name: " + e.name;
    return text;
  }
  std::string operator()(const TextConversionError& e) const {
    std::string text = "Conversion error from type ";
    text += name_of(e.found);
    text += " at index: " + std::to_string(e.index) + ", " + describe(e.fault);
    return text;
  }
  std::string operator()(const ParameterCountError& e) const {
    return "Wrong number of parameters passed to query. Got " + std::to_string(e.given) + ", needed " +
           std::to_string(e.needed);
  }
};

}  // namespace

std::string_view name_of(StorageClass c) {
  switch (c) {
    case StorageClass::Null: return "Null";
    case StorageClass::Integer: return "Integer";
    case StorageClass::Real: return "Real";
    case StorageClass::Text: return "Text";
    case StorageClass::Blob: return "Blob";
  }
  // Reached only with a value outside the five enumerators.
  return "Null";
}

std::string display(const DbError& error) { return std::visit(Display{}, error); }

EngineError engine_error(sqlite3* db, int code) { return EngineError{code, message_of(db)}; }

DbError prepare_error(sqlite3* db, int code, std::string_view sql) {
  auto message = message_of(db);
  if (!is_specific(primary_code(code))) {
    // A negative offset means the engine has no position for this error, so the result stays an
    // engine error.
    const int offset = sqlite3_error_offset(db);
    if (offset >= 0) return SqlInputError{code, message.value_or(std::string{}), std::string(sql), offset};
  }
  return EngineError{code, std::move(message)};
}

}  // namespace vexlora::db
