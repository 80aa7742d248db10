#pragma once
// Stepping through the rows of one bound statement, and the strict typed reads of the current row.

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/byte_scan.hpp"
#include "db/db_error.hpp"
#include "db/records.hpp"
#include "db/statement.hpp"
#include "db/text_store.hpp"
#include "db/utf8.hpp"

namespace vexlora::db {

// The statement while it stands on a row, with its column count; valid until the cursor steps again.
struct Row {
  sqlite3_stmt* statement = nullptr;
  int columns = 0;
};

// Borrows a bound, unstepped statement. Once it reaches the end or a step error it resets the statement
// and gives the end from then on; dropped early, it resets the statement too.
struct RowCursor {
  sqlite3_stmt* statement = nullptr;  // null once finished
  std::shared_ptr<TextStore> texts;   // the texts of the records read through it; made on first use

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

// On a fresh cursor: the integer in column 0 of the first row; "Query returned no rows" without one.
std::expected<std::int64_t, DbError> read_single_int64(RowCursor& cursor);

// What the typed reads share.
namespace column {

// The storage class of the column, or 0 when there is no such column.
[[gnu::always_inline]] inline int type(Row row, int index) {
  if (index < 0 || index >= row.columns) return 0;
  return sqlite3_column_type(row.statement, index);
}

// The bytes of a TEXT value; none when SQLite ran out of memory producing them.
[[gnu::always_inline]] inline std::optional<std::string_view> text_bytes(Row row, int index) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row.statement, index));
  const int length = sqlite3_column_bytes(row.statement, index);
  if (bytes == nullptr) {
    if (length == 0) return std::string_view{};
    return std::nullopt;
  }
  return std::string_view(bytes, static_cast<std::size_t>(length));
}

// The bytes of a TEXT value copied into the store, when they are UTF-8. One pass copies them and finds
// whether they are ASCII with nothing to escape, which settles most texts at once: only from the first
// byte that is not do the UTF-8 check and the look for bytes to escape have anything to do.
[[gnu::always_inline]] inline bool copy_utf8(Row row, int index, TextStore& store, Text& out) {
  const auto text = text_bytes(row, index);
  if (!text) return false;
  const std::size_t size = text->size();
  char* copy = store.take(size);
  const std::size_t plain_ascii = copy_clean_prefix<NonPlainByte>(text->data(), size, copy);
  bool to_escape = false;
  if (plain_ascii != size) {
    const std::string_view rest = text->substr(plain_ascii);
    if (find_utf8_fault(rest)) return false;
    to_escape = clean_prefix<JsonSpecialByte>(rest.data(), rest.size()) != rest.size();
  }
  out = Text(size ? std::string_view(copy, size) : std::string_view{}, !to_escape);
  return true;
}

}  // namespace column

// The same reads for callers that drop the error anyway: false where the read above fails, and no error
// value is built. The row readers take their texts as a Text copied into the store of their list, which
// says whether it is plain (room taken there for a text that turns out not to be UTF-8 is left unused);
// these are inline, since they run for every column of every row.

[[gnu::always_inline]] inline bool take_int64(Row row, int index, std::int64_t& out) {
  if (column::type(row, index) != SQLITE_INTEGER) return false;
  out = sqlite3_column_int64(row.statement, index);
  return true;
}

[[gnu::always_inline]] inline bool take_text(Row row, int index, TextStore& store, Text& out) {
  return column::type(row, index) == SQLITE_TEXT && column::copy_utf8(row, index, store, out);
}

[[gnu::always_inline]] inline bool take_optional_text(Row row, int index, TextStore& store,
                                                      std::optional<Text>& out) {
  const int type = column::type(row, index);
  if (type == SQLITE_NULL) {
    out.reset();
    return true;
  }
  return type == SQLITE_TEXT && column::copy_utf8(row, index, store, out.emplace());
}

}  // namespace vexlora::db
