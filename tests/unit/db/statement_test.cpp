/*
 * Tests the statement wrapper: how prepare reports errors and passes its text, how bind counts
 * values against parameters and stores text, and where it refuses text past its size limit. Table
 * t holds 'x', empty text and NULL in column a, so a lookup can tell empty text apart from NULL. A
 * huge read-only mapping supplies texts of the limit's size and one byte more.
 */
#include "db/statement.hpp"

#include <sqlite3.h>
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <fstream>

#include "db/row_cursor.hpp"
#include "support/bank_fixture.hpp"

namespace {

using namespace vexlora;
using namespace vexlora::db;

struct StatementTest : testing::Test {
  test::TempDir dir;
  std::string path = dir.path + "/bank.db";
  std::optional<DbConnection> connection;

  void SetUp() override {
    ASSERT_TRUE(test::make_bank(path, "CREATE TABLE t (a, b); INSERT INTO t VALUES ('x', 1), ('', 2), (NULL, 3);"));
    auto opened = open_path(path);
    ASSERT_TRUE(opened) << display(opened.error());
    connection.emplace(std::move(*opened));
  }

  // A successful prepare returns "(prepared)", which no expected error equals.
  std::string prepare_error_text(std::string_view text) {
    auto statement = prepare(*connection, text);
    return statement ? std::string("(prepared)") : display(statement.error());
  }
};

TEST_F(StatementTest, PrepareFailuresNameTheWholeStatementWhenThePositionIsKnown) {
  const std::string multi_line = "SELECT a,\n         nope\n         FROM t";
  // 19 counts bytes from the start of the statement across the newline: nine for "SELECT a,", one
  // for the newline and nine spaces.
  EXPECT_EQ(prepare_error_text(multi_line), "no such column: nope in " + multi_line + " at offset 19");
  EXPECT_EQ(prepare_error_text("SELEC 1"), "near \"SELEC\": syntax error in SELEC 1 at offset 0");
  EXPECT_EQ(prepare_error_text("SELECT nofunc(a) FROM t"),
            "no such function: nofunc in SELECT nofunc(a) FROM t at offset 7");
  // A generic error without a position keeps the plain message.
  EXPECT_EQ(prepare_error_text("SELECT"), "incomplete input");
}

TEST_F(StatementTest, PrepareUsesTheExactLengthNotATerminator) {
  const std::string text = "SELECT a FROM t; this tail is not handed over";
  // The view ends at 15 bytes inside a longer string with no terminator there, so prepare has to
  // hand over the length; sqlite3_sql then shows only the first statement.
  auto statement = prepare(*connection, std::string_view(text).substr(0, 15));
  ASSERT_TRUE(statement) << display(statement.error());
  EXPECT_STREQ(sqlite3_sql(statement->handle), "SELECT a FROM t");
}

TEST(PrepareOnAFileThatIsNoDatabase, IsAnEngineErrorWithoutPosition) {
  test::TempDir dir;
  const std::string path = dir.path + "/bank.db";
  std::ofstream(path) << std::string(4096, 'x');
  auto connection = open_path(path);
  // Opening succeeds on this file; the failure comes only when prepare reads it.
  ASSERT_TRUE(connection) << display(connection.error());
  auto statement = prepare(*connection, "SELECT exam_id FROM exams");
  ASSERT_FALSE(statement);
  EXPECT_EQ(display(statement.error()), "file is not a database");
  // With no position the error stays an EngineError holding the engine's code, and its display is
  // the bare message.
  ASSERT_TRUE(std::holds_alternative<EngineError>(statement.error()));
  EXPECT_EQ(std::get<EngineError>(statement.error()).code, SQLITE_NOTADB);
}

TEST_F(StatementTest, BindChecksTheNumberOfValuesAgainstTheParameters) {
  struct Case {
    const char* sql;
    std::vector<BindValue> values;
    const char* text;  // nullptr: bound
  };
  const Case cases[] = {
      {"SELECT a FROM t", {}, nullptr},
      {"SELECT a FROM t WHERE b = ?1", {std::int64_t{1}}, nullptr},
      {"SELECT a FROM t WHERE a = ?1 AND b = ?2", {std::string_view("x"), std::int64_t{1}}, nullptr},
      {"SELECT a FROM t WHERE a = ?1 AND b = ?2", {std::string_view("x")},
       "Wrong number of parameters passed to query. Got 1, needed 2"},
      {"SELECT a FROM t WHERE a = ?1 AND b = ?2", {},
       "Wrong number of parameters passed to query. Got 0, needed 2"},
      {"SELECT a FROM t", {std::int64_t{1}}, "Wrong number of parameters passed to query. Got 1, needed 0"},
      {"SELECT a FROM t WHERE b = ?1", {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}},
       "Wrong number of parameters passed to query. Got 2, needed 1"},
  };
  for (const auto& c : cases) {
    auto statement = prepare(*connection, c.sql);
    ASSERT_TRUE(statement) << c.sql;
    // A default-constructed expected holds success. bind is called with a braced list, so the
    // switch spells out the vector for each size; three or more values take the default branch.
    std::expected<void, DbError> bound;
    switch (c.values.size()) {
      case 0: bound = bind(*statement, {}); break;
      case 1: bound = bind(*statement, {c.values[0]}); break;
      case 2: bound = bind(*statement, {c.values[0], c.values[1]}); break;
      default: bound = bind(*statement, {c.values[0], c.values[1], c.values[2]}); break;
    }
    if (c.text == nullptr)
      EXPECT_TRUE(bound) << c.sql << ": " << display(bound.error());
    else
      EXPECT_EQ(bound ? std::string("(bound)") : display(bound.error()), c.text) << c.sql;
  }
}

// Which rows of t a text matches, as "a|b" joined.
std::string rows_matching(DbConnection& connection, std::string_view text) {
  // ?1 appears twice. `a IS ?1` also matches NULL, and typeof(?1) reports the class the bound
  // value got, so empty text bound as NULL would give "3:null;" instead of "2:text;".
  auto statement = prepare(connection, "SELECT b, typeof(?1) FROM t WHERE a IS ?1 ORDER BY b");
  if (!statement) return display(statement.error());
  if (auto bound = bind(*statement, {text}); !bound) return display(bound.error());
  RowCursor cursor(*statement);
  std::string found;
  while (auto row = next(cursor)) {
    // An error from the cursor stops the scan with what was found so far.
    if (!*row) break;
    // Column 0 is b, an integer in every row, and column 1 is typeof's text, so both reads are
    // unwrapped without a check.
    found += std::to_string(*read_int64(**row, 0)) + ":" + *read_text(**row, 1) + ";";
  }
  return found;
}

TEST_F(StatementTest, TextIsBoundAsTextEvenWhenEmpty) {
  EXPECT_EQ(rows_matching(*connection, "x"), "1:text;");
  EXPECT_EQ(rows_matching(*connection, std::string_view("")), "2:text;");
  EXPECT_EQ(rows_matching(*connection, std::string_view()), "2:text;");  // no data pointer at all
}

// A read-only view of `size` bytes that the kernel never backs with memory.
struct HugeView {
  std::size_t size;
  void* base;
  explicit HugeView(std::size_t n)
      : size(n), base(mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
  ~HugeView() {
    if (base != MAP_FAILED) munmap(base, size);
  }
  std::string_view view() const { return {static_cast<const char*>(base), size}; }
};

TEST_F(StatementTest, TextLongerThanTheBindLimitFailsWithCode18AndNoMessage) {
  // One byte over the limit is refused before the engine sees it. 18 is SQLITE_TOOBIG's value, and
  // the text comes from the wrapper alone.
  HugeView over(max_bind_text_bytes + 1);
  ASSERT_NE(over.base, MAP_FAILED);
  auto statement = prepare(*connection, "SELECT ?1");
  ASSERT_TRUE(statement);
  auto bound = bind(*statement, {over.view()});
  ASSERT_FALSE(bound);
  EXPECT_EQ(display(bound.error()), "Error code 18: String or BLOB exceeds size limit");

  // At the limit the text reaches the engine, which refuses it by its own length limit and message.
  HugeView at(max_bind_text_bytes);
  ASSERT_NE(at.base, MAP_FAILED);
  bound = bind(*statement, {at.view()});
  ASSERT_FALSE(bound);
  const auto* engine = std::get_if<EngineError>(&bound.error());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->code, SQLITE_TOOBIG);
  // A message of its own marks this error as the engine's, unlike the one above.
  EXPECT_TRUE(engine->message.has_value());
}

}  // namespace
