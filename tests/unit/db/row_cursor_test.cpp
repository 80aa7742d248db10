/*
 * Tests RowCursor and the row readers. next steps a Statement and returns either an error or an
 * optional Row that is empty once the rows run out. read_int64, read_text and read_optional_text
 * take only their own storage class and give ColumnTypeError, TextConversionError or an index
 * error otherwise; the take_ forms mirror them, writing into an out value and returning a bool.
 * The cursor resets its statement when the rows end, when a step fails, or when it is destroyed.
 * read_single_int64 reads column 0 of the first row.
 */
#include "db/row_cursor.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "db/text_store.hpp"
#include "support/bank_fixture.hpp"

namespace {

using namespace vexlora;
using namespace vexlora::db;

// A connection to a fresh file bank with one table t(n) holding 1, 2, 3.
struct RowCursorTest : testing::Test {
  test::TempDir dir;
  // Optional so that it can be filled in SetUp, after the bank file has been made.
  std::optional<DbConnection> connection;

  void SetUp() override {
    const std::string path = dir.path + "/bank.db";
    ASSERT_TRUE(test::make_bank(path, "CREATE TABLE t (n); INSERT INTO t VALUES (1), (2), (3);"));
    auto opened = open_path(path);
    ASSERT_TRUE(opened) << display(opened.error());
    connection.emplace(std::move(*opened));
  }

  Statement statement(std::string_view text) {
    auto prepared = prepare(*connection, text);
    EXPECT_TRUE(prepared) << display(prepared.error());
    // A failed prepare is recorded and a null Statement is returned, so a test goes on and fails
    // at its own checks.
    return prepared ? std::move(*prepared) : Statement(nullptr);
  }
};

template <class T>
std::string shown(const std::expected<T, DbError>& read) {
  // Each read becomes one comparable string: "error: " with the display text, "text: ", "int: ",
  // or "nothing" for a present but empty optional.
  if (!read) return "error: " + display(read.error());
  if constexpr (std::is_same_v<T, std::optional<std::string>>)
    return read->has_value() ? "text: " + **read : std::string("nothing");
  else if constexpr (std::is_same_v<T, std::string>)
    return "text: " + *read;
  else
    return "int: " + std::to_string(*read);
}

TEST_F(RowCursorTest, TypedReadsTakeOnlyTheirOwnStorageClass) {
  // bad and cut are cast from blobs so that the engine stores their bytes as Text unchecked; the
  // conversion errors below count byte indexes within that column's text.
  auto s = statement(
      "SELECT 12 AS i, -9223372036854775808 AS low, 12.0 AS r, '12' AS t, x'3132' AS b, NULL AS z,"
      " 'caf\xC3\xA9' AS u, CAST(x'61FF62' AS TEXT) AS bad, CAST(x'6162E282' AS TEXT) AS cut, '' AS empty");
  RowCursor cursor(s);
  auto row = next(cursor);
  ASSERT_TRUE(row && *row);
  const Row r = **row;

  struct Case {
    int column;
    std::string integer, text, optional_text;
  };
  // read_int64 accepts only Integer, read_text only Text, and read_optional_text Text or Null;
  // every other class names the index, the column and the class found. Indexes 10 and -1 lie
  // outside the ten columns.
  const Case cases[] = {
      {0, "int: 12", "error: Invalid column type Integer at index: 0, name: i",
       "error: Invalid column type Integer at index: 0, name: i"},
      {1, "int: -9223372036854775808", "error: Invalid column type Integer at index: 1, name: low",
       "error: Invalid column type Integer at index: 1, name: low"},
      {2, "error: Invalid column type Real at index: 2, name: r", "error: Invalid column type Real at index: 2, name: r",
       "error: Invalid column type Real at index: 2, name: r"},
      {3, "error: Invalid column type Text at index: 3, name: t", "text: 12", "text: 12"},
      {4, "error: Invalid column type Blob at index: 4, name: b", "error: Invalid column type Blob at index: 4, name: b",
       "error: Invalid column type Blob at index: 4, name: b"},
      {5, "error: Invalid column type Null at index: 5, name: z", "error: Invalid column type Null at index: 5, name: z",
       "nothing"},
      {6, "error: Invalid column type Text at index: 6, name: u", "text: caf\xC3\xA9", "text: caf\xC3\xA9"},
      {7, "error: Invalid column type Text at index: 7, name: bad",
       "error: Conversion error from type Text at index: 7, invalid utf-8 sequence of 1 bytes from index 1",
       "error: Conversion error from type Text at index: 7, invalid utf-8 sequence of 1 bytes from index 1"},
      {8, "error: Invalid column type Text at index: 8, name: cut",
       "error: Conversion error from type Text at index: 8, incomplete utf-8 byte sequence from index 2",
       "error: Conversion error from type Text at index: 8, incomplete utf-8 byte sequence from index 2"},
      {9, "error: Invalid column type Text at index: 9, name: empty", "text: ", "text: "},
      {10, "error: Invalid column index: 10", "error: Invalid column index: 10", "error: Invalid column index: 10"},
      {-1, "error: Invalid column index: -1", "error: Invalid column index: -1", "error: Invalid column index: -1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(read_int64(r, c.column)), c.integer) << "column " << c.column;
    EXPECT_EQ(shown(read_text(r, c.column)), c.text) << "column " << c.column;
    EXPECT_EQ(shown(read_optional_text(r, c.column)), c.optional_text) << "column " << c.column;

    // The row readers' error-free reads agree with them.
    std::int64_t integer = 0;
    TextStore store;
    Text text = "old";
    std::optional<Text> optional_text = Text("old");
    const bool took_int = take_int64(r, c.column, integer);
    // Where the typed read fails, the take_ form must return false; both sides then reduce to "",
    // so success values alone are compared.
    EXPECT_EQ(took_int ? "int: " + std::to_string(integer) : "", c.integer.starts_with("int") ? c.integer : "");
    // Text from take_text is held in the TextStore, so store must outlive the use of text.
    const bool took_text = take_text(r, c.column, store, text);
    EXPECT_EQ(took_text ? "text: " + std::string(text.bytes) : "", c.text.starts_with("text") ? c.text : "");
    const bool took_optional = take_optional_text(r, c.column, store, optional_text);
    const std::string optional_shown = !took_optional ? ""
                                       : optional_text ? "text: " + std::string(optional_text->bytes)
                                                       : std::string("nothing");
    EXPECT_EQ(optional_shown, c.optional_text.starts_with("error") ? "" : c.optional_text);
  }
}

TEST_F(RowCursorTest, StepsEveryRowThenEndsForGoodAndResetsTheStatement) {
  auto s = statement("SELECT n FROM t ORDER BY n");
  std::vector<std::int64_t> seen;
  {
    RowCursor cursor(s);
    while (true) {
      auto row = next(cursor);
      ASSERT_TRUE(row) << display(row.error());
      if (!*row) break;
      seen.push_back(*read_int64(**row, 0));
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
    // sqlite3_stmt_busy is 0 only once the statement has been reset, which the cursor does on
    // reaching the end.
    EXPECT_EQ(sqlite3_stmt_busy(s.handle), 0) << "reset at the end";
    // A finished cursor does not start the statement over.
    for (int i = 0; i < 2; ++i) {
      // The cursor remembers that it ended; stepping the reset statement again would start over at
      // row 1 instead of returning empty.
      auto again = next(cursor);
      ASSERT_TRUE(again);
      EXPECT_FALSE(again->has_value());
    }
  }
}

TEST_F(RowCursorTest, DroppingACursorEarlyResetsTheStatement) {
  auto s = statement("SELECT n FROM t ORDER BY n");
  {
    RowCursor cursor(s);
    ASSERT_TRUE(next(cursor));
    // The statement is busy mid-run; the block end destroys the cursor, which must reset it.
    EXPECT_NE(sqlite3_stmt_busy(s.handle), 0);
  }
  EXPECT_EQ(sqlite3_stmt_busy(s.handle), 0);
  // Stepping again starts from the first row.
  RowCursor cursor(s);
  auto row = next(cursor);
  ASSERT_TRUE(row && *row);
  EXPECT_EQ(*read_int64(**row, 0), 1);
}

// fails_on(n, k): n, but raises "boom on call k" on its k-th call in the statement.
void fails_on(sqlite3_context* ctx, int, sqlite3_value** args) {
  // The call count lives in the int passed as user data, so it counts across all rows of the
  // statement.
  auto* calls = static_cast<int*>(sqlite3_user_data(ctx));
  if (++*calls == sqlite3_value_int(args[1])) {
    // A length of -1 makes the engine read the message up to its NUL.
    sqlite3_result_error(ctx, ("boom on call " + std::to_string(*calls)).c_str(), -1);
    return;
  }
  sqlite3_result_value(ctx, args[0]);
}

TEST_F(RowCursorTest, AStepErrorIsGivenOnceThenTheEnd) {
  int calls = 0;
  // calls must outlive every statement that uses fails_on, since the function writes through its
  // address.
  ASSERT_EQ(sqlite3_create_function(connection->handle, "fails_on", 2, SQLITE_UTF8, &calls, fails_on, nullptr,
                                    nullptr),
            SQLITE_OK);
  auto s = statement("SELECT fails_on(n, 2) FROM t");
  RowCursor cursor(s);
  auto first = next(cursor);
  ASSERT_TRUE(first && *first);
  auto second = next(cursor);
  // Row 2 raises the error; it is returned once, and the statement is reset at the same moment.
  ASSERT_FALSE(second);
  EXPECT_EQ(display(second.error()), "boom on call 2");
  EXPECT_EQ(sqlite3_stmt_busy(s.handle), 0);
  auto after = next(cursor);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->has_value());
  // The third next returns empty without stepping, so the function ran only for rows 1 and 2.
  EXPECT_EQ(calls, 2) << "nothing was stepped after the error";
}

TEST_F(RowCursorTest, SingleRowReadTakesTheFirstRowsInteger) {
  int calls = 0;
  ASSERT_EQ(sqlite3_create_function(connection->handle, "fails_on", 2, SQLITE_UTF8, &calls, fails_on, nullptr,
                                    nullptr),
            SQLITE_OK);
  struct Case {
    const char* sql;
    std::string result;
  };
  // COUNT(*) over no matches still gives a row holding 0, while a query with no rows gives
  // NoRowsError; with several rows only the first is read (3 in descending order). Non-integer
  // values give type errors, and a step error passes through.
  const Case cases[] = {
      {"SELECT COUNT(*) FROM t", "int: 3"},
      {"SELECT COUNT(*) FROM t WHERE n > 5", "int: 0"},
      {"SELECT n FROM t ORDER BY n DESC", "int: 3"},
      {"SELECT n FROM t WHERE n > 5", "error: Query returned no rows"},
      {"SELECT 'three' AS total", "error: Invalid column type Text at index: 0, name: total"},
      {"SELECT 3.0 AS total", "error: Invalid column type Real at index: 0, name: total"},
      {"SELECT fails_on(n, 1) FROM t", "error: boom on call 1"},
  };
  for (const auto& c : cases) {
    auto s = statement(c.sql);
    {
      RowCursor cursor(s);
      EXPECT_EQ(shown(read_single_int64(cursor)), c.result) << c.sql;
    }
    // The cursor is destroyed with rows possibly left unread, and must still leave the statement
    // reset.
    EXPECT_EQ(sqlite3_stmt_busy(s.handle), 0) << c.sql;
  }
}

}  // namespace
