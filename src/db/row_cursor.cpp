/*
 * Walks the rows of one bound statement and reads columns strictly by their storage class. next
 * hands out a Row only while the statement stands on a row. At the end or on a step error it
 * resets the statement and leaves the cursor null, so later calls give the end. The typed reads
 * share column::type: its 0 for an out-of-range index becomes a ColumnIndexError, and a wrong
 * class becomes a ColumnTypeError carrying the column's name.
 */
#include "db/row_cursor.hpp"

#include <sqlite3.h>

namespace vexlora::db {
namespace {

StorageClass storage_class(int type) {
  switch (type) {
    case SQLITE_INTEGER: return StorageClass::Integer;
    case SQLITE_FLOAT: return StorageClass::Real;
    case SQLITE_TEXT: return StorageClass::Text;
    case SQLITE_BLOB: return StorageClass::Blob;
    // SQLITE_NULL lands here; type_error never passes 0, which it handles itself.
    default: return StorageClass::Null;
  }
}

// Out of memory while SQLite produced a value or name that exists.
EngineError out_of_memory(sqlite3_stmt* statement) {
  return engine_error(sqlite3_db_handle(statement), SQLITE_NOMEM);
}

DbError type_error(Row row, int index, int type) {
  // 0 comes only from column::type for an index outside the row, e.g. index 3 of a 3-column row.
  if (type == 0) return ColumnIndexError{index};
  const char* name = sqlite3_column_name(row.statement, index);
  if (name == nullptr) return out_of_memory(row.statement);
  return ColumnTypeError{index, name, storage_class(type)};
}

std::expected<std::string, DbError> text_value(Row row, int index) {
  const auto text = column::text_bytes(row, index);
  if (!text) return std::unexpected(out_of_memory(row.statement));
  if (auto fault = find_utf8_fault(*text))
    return std::unexpected(TextConversionError{index, StorageClass::Text, *fault});
  return std::string(*text);
}


}  // namespace

RowCursor::~RowCursor() {
  if (statement) sqlite3_reset(statement);
}

std::expected<std::optional<Row>, DbError> next(RowCursor& cursor) {
  if (cursor.statement == nullptr) return std::nullopt;
  // Taken out so that every path but a row leaves the cursor finished.
  sqlite3_stmt* statement = std::exchange(cursor.statement, nullptr);
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    cursor.statement = statement;
    return Row{statement, sqlite3_column_count(statement)};
  }
  if (rc == SQLITE_DONE) {
    if (const int reset = sqlite3_reset(statement); reset != SQLITE_OK)
      return std::unexpected(engine_error(sqlite3_db_handle(statement), reset));
    return std::nullopt;
  }
  // Built before the reset, while the connection still holds the step's error.
  DbError error = engine_error(sqlite3_db_handle(statement), rc);
  sqlite3_reset(statement);
  return std::unexpected(std::move(error));
}

std::expected<std::int64_t, DbError> read_int64(Row row, int index) {
  const int type = column::type(row, index);
  if (type != SQLITE_INTEGER) return std::unexpected(type_error(row, index, type));
  return sqlite3_column_int64(row.statement, index);
}

std::expected<std::string, DbError> read_text(Row row, int index) {
  const int type = column::type(row, index);
  if (type != SQLITE_TEXT) return std::unexpected(type_error(row, index, type));
  return text_value(row, index);
}

std::expected<std::optional<std::string>, DbError> read_optional_text(Row row, int index) {
  const int type = column::type(row, index);
  if (type == SQLITE_NULL) return std::optional<std::string>{};
  if (type != SQLITE_TEXT) return std::unexpected(type_error(row, index, type));
  auto text = text_value(row, index);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}


std::expected<std::int64_t, DbError> read_single_int64(RowCursor& cursor) {
  auto row = next(cursor);
  if (!row) return std::unexpected(std::move(row.error()));
  // The statement is left on the row; the cursor's destructor resets it.
  if (!*row) return std::unexpected(NoRowsError{});
  return read_int64(**row, 0);
}

}  // namespace vexlora::db
