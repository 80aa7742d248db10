#include "db/statement.hpp"

#include <sqlite3.h>

namespace vexlora::db {

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (handle) sqlite3_finalize(handle);
    handle = std::exchange(other.handle, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (handle) sqlite3_finalize(handle);
}

std::expected<Statement, DbError> prepare(DbConnection& connection, std::string_view sql) {
  sqlite3_stmt* handle = nullptr;
  const int rc = sqlite3_prepare_v3(connection.handle, sql.data(), static_cast<int>(sql.size()), 0, &handle,
                                    nullptr);
  Statement statement(handle);
  // The message and offset are read before anything else touches the handle.
  if (rc != SQLITE_OK) return std::unexpected(prepare_error(connection.handle, rc, sql));
  return statement;
}

std::expected<void, DbError> bind(Statement& statement, std::initializer_list<BindValue> values) {
  const int needed = sqlite3_bind_parameter_count(statement.handle);
  int given = 0;
  for (const BindValue& value : values) {
    ++given;
    if (given > needed) return std::unexpected(ParameterCountError{given, needed});
    int rc;
    if (const auto* text = std::get_if<std::string_view>(&value)) {
      // The length is an int for the engine; refuse before it could wrap.
      if (text->size() > max_bind_text_bytes) return std::unexpected(EngineError{SQLITE_TOOBIG, std::nullopt});
      // A null pointer would bind NULL; the empty text must stay text.
      const char* bytes = text->data() ? text->data() : "";
      rc = sqlite3_bind_text(statement.handle, given, bytes, static_cast<int>(text->size()), SQLITE_STATIC);
    } else {
      rc = sqlite3_bind_int64(statement.handle, given, std::get<std::int64_t>(value));
    }
    if (rc != SQLITE_OK) return std::unexpected(engine_error(sqlite3_db_handle(statement.handle), rc));
  }
  if (given < needed) return std::unexpected(ParameterCountError{given, needed});
  return {};
}

}  // namespace vexlora::db
