#pragma once
// One command call's connection to the question-bank file.

#include <expected>
#include <string_view>
#include <utility>

#include "db/db_error.hpp"

struct sqlite3;

namespace vexlora::db {

// Owns one SQLite handle and closes it (sqlite3_close) when destroyed; a failed close is ignored. The
// plain close refuses while a statement is unfinalized, so every Statement must be gone first.
struct DbConnection {
  sqlite3* handle = nullptr;

  explicit DbConnection(sqlite3* h) : handle(h) {}
  DbConnection(DbConnection&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  DbConnection& operator=(DbConnection&& other) noexcept;
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;
  ~DbConnection();
};

// Opens the file named by DB_PATH; an empty cell is a fatal stop ("DB path not set").
std::expected<DbConnection, DbError> open_connection();

// The opening steps after the cell is read: path checks, threading probe, open, extended result codes,
// busy timeout.
std::expected<DbConnection, DbError> open_path(std::string_view path);

}  // namespace vexlora::db
