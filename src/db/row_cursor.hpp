#pragma once
// Stepping through the rows of one bound statement, and the strict typed reads of the current row.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "db/db_error.hpp"
#include "db/statement.hpp"

namespace vexlora::db {

// The statement while it stands on a row; valid until the cursor steps again.
struct Row {
  sqlite3_stmt* statement = nullptr;
};

// Borrows a bound, unstepped statement. Once it reaches the end or a step error it resets the statement
// and gives the end from then on; dropped early, it resets the statement too.
struct RowCursor {
  sqlite3_stmt* statement = nullptr;  // null once finished

  explicit RowCursor(Statement& s) : statement(s.handle) {}
  RowCursor(const RowCursor&) = delete;
  RowCursor& operator=(const RowCursor&) = delete;
  ~RowCursor();
};

// The next row; none at the end; a step error once, then the end.
std::expected<std::optional<Row>, DbError> next(RowCursor& cursor);

// Reads of column `index` of the row, strictly by storage class: nothing is converted.
std::expected<std::int64_t, DbError> read_int64(Row row, int index);
std::expected<std::string, DbError> read_text(Row row, int index);
std::expected<std::optional<std::string>, DbError> read_optional_text(Row row, int index);

// The same reads for the row readers, which drop the error anyway: false where the read above fails,
// and no error value is built.
bool take_int64(Row row, int index, std::int64_t& out);
bool take_text(Row row, int index, std::string& out);
bool take_optional_text(Row row, int index, std::optional<std::string>& out);

// On a fresh cursor: the integer in column 0 of the first row; "Query returned no rows" without one.
std::expected<std::int64_t, DbError> read_single_int64(RowCursor& cursor);

}  // namespace vexlora::db
