/*
 * Checks the row mappers against a bank whose loosely typed tables mix rows to keep with rows that
 * must be skipped. The skipped rows hold NULLs, reals, texts, blobs or integers in the wrong
 * column, or text that is not UTF-8. Each test prepares a statement, binds its values, calls a
 * mapper on a RowCursor until it gives nothing, then compares the JSON of the records. A SQL
 * function that fails on a chosen call shows that a step error ends the list but keeps the rows
 * read before it.
 */
#include "db/row_readers.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "db/json_writer.hpp"
#include "db/statements.hpp"
#include "support/bank_fixture.hpp"

namespace {

using namespace vexlora;
using namespace vexlora::db;

// Rows of every kind that a reader must skip, beside the ones it must keep. Untyped columns keep each
// value's storage class as inserted.
constexpr std::string_view fixture = R"sql(
INSERT INTO exams VALUES
  (1, 'JAMB'), (NULL, 'NULL id'), (2.0, 'Real id'), ('3', 'Text id'), (4, NULL), (5, CAST(x'FF' AS TEXT)),
  (6, 66), (7, 'WAEC');
INSERT INTO subjects VALUES
  (10, 'Physics', 1), (11, NULL, 1), (12.5, 'Real id', 1), (13, CAST(x'4142FF' AS TEXT), 1), (14, 'Biology', 1),
  ('15', 'Text id', 1), (16, 'Chemistry', 7);
INSERT INTO questions VALUES
  (100, 'Q1', 'A1', 'B1', 'C1', 'D1', 'A', 'E1', 10, 2020, 1),
  (101, 'Q2', 'A2', 'B2', 'C2', NULL, 'B', NULL, 10, 2020, 1),
  (102, 'Q3', 'A3', 'B3', 'C3', 'D3', NULL, NULL, 10, 2020, 1),
  (103, 'Q4', 'A4', 'B4', 'C4', 'D4', 'C', 42, 10, 2020, 1),
  (104, 'Q5', 'A5', 'B5', 'C5', 'D5', 'D', NULL, 10, 2020, 1),
  (105, 'Q6', 'A6', 'B6', x'43', 'D6', 'A', NULL, 10, 2020, 1),
  (106.0, 'Q7', 'A7', 'B7', 'C7', 'D7', 'A', NULL, 10, 2020, 1),
  (107, 'Q8', 'A8', 'B8', 'C8', 'D8', 'B', CAST(x'C3' AS TEXT), 10, 2020, 1),
  (108, 'Q9', 'A9', 'B9', 'C9', 'D9', 'C', 'E9', 10, 2020, 1),
  (109, 'Q10', 'A', 'B', 'C', 'D', 'A', NULL, 10, 2019, 1),
  (110, 'Q11', 'A', 'B', 'C', 'D', 'A', NULL, 10, 2016.0, 1),
  (111, 'Q12', 'A', 'B', 'C', 'D', 'A', NULL, 10, '2018', 1),
  (112, 'Q13', 'A', 'B', 'C', 'D', 'A', NULL, 10, 2017, 7);
)sql";

// connection is emplaced only once the bank is made and opened; a failed assertion in SetUp stops
// the test before its body runs.
struct RowReaderTest : testing::Test {
  test::TempDir dir;
  std::optional<DbConnection> connection;

  void SetUp() override {
    const std::string path = dir.path + "/bank.db";
    ASSERT_TRUE(test::make_bank(path, std::string(test::loose_schema_sql) + std::string(fixture)));
    auto opened = open_path(path);
    ASSERT_TRUE(opened) << display(opened.error());
    connection.emplace(std::move(*opened));
  }

  // Every record that `reader` gives for the statement, as JSON.
  template <class Record>
  std::string read_all(std::string_view text, std::initializer_list<BindValue> values,
                       std::optional<Record> (*reader)(RowCursor&)) {
    auto statement = prepare(*connection, text);
    // Prepare and bind errors come back as display text in place of JSON, so a broken statement
    // shows up in the failed comparison.
    if (!statement) return display(statement.error());
    if (auto bound = bind(*statement, values); !bound) return display(bound.error());
    std::vector<Record> records;
    // The loop ends on the first empty result, whether the rows ran out or a step failed.
    RowCursor cursor(*statement);
    while (auto record = reader(cursor)) records.push_back(std::move(*record));
    return to_json(records);
  }
};

// Only ids 1 and 7 have an integer id and a valid text name. NULL, real and text ids, a NULL name,
// a name that is not UTF-8 and an integer name all drop out.
TEST_F(RowReaderTest, ExamRowsWithWrongTypesOrBadTextAreSkipped) {
  EXPECT_EQ(read_all(sql::exams, {}, map_exam_row),
            R"([{"exam_id":1,"exam_name":"JAMB"},{"exam_id":7,"exam_name":"WAEC"}])");
}

// Subject 16 belongs to exam 7, and 11, 12.5, 13 and '15' fail on their name or id. The list has
// 14 before 10, so it keeps the statement's order, not id order.
TEST_F(RowReaderTest, SubjectRowsWithWrongTypesOrBadTextAreSkipped) {
  EXPECT_EQ(read_all(sql::subjects, {std::string_view("JAMB")}, map_subject_row),
            R"([{"subject_id":14,"subject_name":"Biology","exam_name":"JAMB"},)"
            R"({"subject_id":10,"subject_name":"Physics","exam_name":"JAMB"}])");
}

// Of subject 10's 2020 rows, 101 lacks option_d and 102 the correct option. 103 has an integer
// explanation, 105 a blob option, 106 a real id and 107 an explanation that is not UTF-8. A NULL
// explanation, as in 104, is kept and written as null.
TEST_F(RowReaderTest, QuestionRowsNeedEveryRequiredColumnAndAnOptionalTextExplanation) {
  EXPECT_EQ(read_all(sql::questions, {std::int64_t{10}, std::int64_t{2020}}, map_question_row),
            R"([{"question_id":100,"question_text":"Q1","option_a":"A1","option_b":"B1","option_c":"C1",)"
            R"("option_d":"D1","correct_option":"A","explanation":"E1"},)"
            R"({"question_id":104,"question_text":"Q5","option_a":"A5","option_b":"B5","option_c":"C5",)"
            R"("option_d":"D5","correct_option":"D","explanation":null},)"
            R"({"question_id":108,"question_text":"Q9","option_a":"A9","option_b":"B9","option_c":"C9",)"
            R"("option_d":"D9","correct_option":"C","explanation":"E9"}])");
}

// The real 2016.0 and the text '2018' are dropped, and 2020 is listed once though nine rows carry
// it.
TEST_F(RowReaderTest, YearsCountOnlyAsIntegers) {
  EXPECT_EQ(read_all(sql::years, {std::int64_t{10}}, map_year_row), "[2020,2019,2017]");
}

TEST_F(RowReaderTest, BreakdownRowsReadTheExamBeforeTheCount) {
  // 12 and 1 match the questions whose last column is 1 (100 to 111) and 7 (112).
  EXPECT_EQ(read_all(sql::breakdown, {}, map_breakdown_row),
            R"([{"count":12,"exam":"JAMB"},{"count":1,"exam":"WAEC"}])");
  // A text count or a NULL exam drops its row, leaving only Y.
  EXPECT_EQ(read_all("SELECT 'X', 'not a count' UNION ALL SELECT NULL, 3 UNION ALL SELECT 'Y', 4", {},
                     map_breakdown_row),
            R"([{"count":4,"exam":"Y"}])");
}

// fails_on(x, k): x, but raises an error on its k-th call.
void fails_on(sqlite3_context* ctx, int, sqlite3_value** args) {
  // The counter is reached through the function's user data; the second argument names the call on
  // which to fail.
  auto* calls = static_cast<int*>(sqlite3_user_data(ctx));
  // A length of -1 makes SQLite read the message up to its NUL.
  if (++*calls == sqlite3_value_int(args[1])) return sqlite3_result_error(ctx, "third row is damaged", -1);
  sqlite3_result_value(ctx, args[0]);
}

TEST_F(RowReaderTest, AStepErrorEndsTheListWithTheRowsReadBeforeIt) {
  int calls = 0;
  ASSERT_EQ(sqlite3_create_function(connection->handle, "fails_on", 2, SQLITE_UTF8, &calls, fails_on, nullptr,
                                    nullptr),
            SQLITE_OK);
  auto statement = prepare(*connection,
                           "SELECT exam_id, fails_on(exam_name, 3) FROM exams WHERE exam_id IN (1, 4, 6, 7) "
                           "UNION ALL SELECT 8, 'After'");
  ASSERT_TRUE(statement) << display(statement.error());
  RowCursor cursor(*statement);
  std::vector<Exam> exams;
  while (auto exam = map_exam_row(cursor)) exams.push_back(std::move(*exam));
  // Row two (a NULL name) is skipped, row three fails; nothing after it is read.
  EXPECT_EQ(to_json(exams), R"([{"exam_id":1,"exam_name":"JAMB"}])");
  // Three calls mean no row after the failing one was evaluated.
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(map_exam_row(cursor).has_value()) << "the list does not start over";
  // The unchanged count shows the extra call evaluated no further row.
  EXPECT_EQ(calls, 3);
}

TEST_F(RowReaderTest, AStepErrorOnTheThirdRowLeavesTheFirstTwo) {
  int calls = 0;
  ASSERT_EQ(sqlite3_create_function(connection->handle, "fails_on", 2, SQLITE_UTF8, &calls, fails_on, nullptr,
                                    nullptr),
            SQLITE_OK);
  // 100 and 108 make calls one and two; the 2019 row 109 is the third call and fails, so only
  // those two come back.
  auto statement = prepare(*connection,
                           "SELECT question_id, question_text, option_a, option_b, option_c, option_d, "
                           "fails_on(correct_option, 3), explanation FROM questions WHERE exam_year = 2019 OR "
                           "question_id IN (100, 108)");
  ASSERT_TRUE(statement) << display(statement.error());
  RowCursor cursor(*statement);
  std::vector<Question> questions;
  while (auto question = map_question_row(cursor)) questions.push_back(std::move(*question));
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].question_id, 100);
  EXPECT_EQ(questions[1].question_id, 108);
}

}  // namespace
