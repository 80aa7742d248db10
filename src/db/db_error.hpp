#pragma once
// DbError: the error value of every database step (open, prepare, bind, step, column read). Its display
// text is, unchanged, what a failed command answers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "db/utf8.hpp"

struct sqlite3;

namespace vexlora::db {

// A value's storage class as sqlite3_column_type reports it.
enum class StorageClass { Null, Integer, Real, Text, Blob };

std::string_view name_of(StorageClass c);  // "Null", "Integer", "Real", "Text", "Blob"

// A failed SQLite call; `code` is the extended result code once the connection has them switched on.
struct EngineError {
  std::int32_t code = 0;
  std::optional<std::string> message;
};

// A statement that failed to prepare at a known position of its text.
struct SqlInputError {
  std::int32_t code = 0;
  std::string message;
  std::string sql;
  std::int32_t offset = 0;
};

struct InvalidPathError {
  std::string path;  // the bytes as stored; shown with U+FFFD for each ill-formed sequence
};

struct NulInPathError {
  std::size_t position = 0;
};

struct SingleThreadError {};

struct NoRowsError {};

struct ColumnIndexError {
  int index = 0;
};

struct ColumnTypeError {
  int index = 0;
  std::string name;
  StorageClass found = StorageClass::Null;
};

struct TextConversionError {
  int index = 0;
  StorageClass found = StorageClass::Text;
  Utf8Fault fault;
};

struct ParameterCountError {
  int given = 0;
  int needed = 0;
};

using DbError = std::variant<EngineError, SqlInputError, InvalidPathError, NulInPathError, SingleThreadError,
                             NoRowsError, ColumnIndexError, ColumnTypeError, TextConversionError,
                             ParameterCountError>;

std::string display(const DbError& error);

inline constexpr std::int32_t primary_code(std::int32_t extended) { return extended & 0xff; }

// The engine error of a failed call on `db`: `code` with the handle's current message.
EngineError engine_error(sqlite3* db, int code);

// The error of a failed prepare of `sql`: an SQL input error when the failure is a generic SQL error at a
// known position, an engine error otherwise.
DbError prepare_error(sqlite3* db, int code, std::string_view sql);

}  // namespace vexlora::db
