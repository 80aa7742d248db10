#pragma once
// A prepared statement, finalized when destroyed, and the binding of its numbered parameters.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <variant>

#include "db/connection.hpp"
#include "db/db_error.hpp"

struct sqlite3_stmt;

namespace vexlora::db {

// Owns one statement handle; sqlite3_finalize on destruction, its result ignored. Destroy it before the
// connection it was prepared on.
struct Statement {
  sqlite3_stmt* handle = nullptr;

  explicit Statement(sqlite3_stmt* h) : handle(h) {}
  Statement(Statement&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();
};

// sqlite3_prepare_v3 with the exact byte length of `sql` and no flags.
std::expected<Statement, DbError> prepare(DbConnection& connection, std::string_view sql);

// A value for ?1, ?2, ...: UTF-8 text or a 64-bit integer. Text is bound without a copy, so it must
// outlive the statement (the engine may read it at any step until the statement is finalized).
using BindValue = std::variant<std::string_view, std::int64_t>;

// The longest text that can be bound; longer ones fail with code 18 and no message.
inline constexpr std::size_t max_bind_text_bytes = 2147483646;

// Binds the values to ?1, ?2, ... in order; their number must match the statement's parameter count.
std::expected<void, DbError> bind(Statement& statement, std::initializer_list<BindValue> values);

}  // namespace vexlora::db
