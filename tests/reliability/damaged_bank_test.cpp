// Bank files in bad shape. Every command is answered exactly once with what the engine makes of the file,
// later calls are answered the same way, the file is left exactly as it was, and a sound bank put back in
// its place is answered normally at once.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "reliability/bank_call.hpp"
#include "reliability/file_snapshot.hpp"
#include "support/bank_fixture.hpp"
#include "support/bank_path.hpp"

namespace {

using namespace vexlora;
using nlohmann::json;

constexpr std::string_view sound_rows = R"sql(
INSERT INTO exams VALUES (1, 'JAMB'), (2, 'WAEC');
INSERT INTO subjects VALUES (10, 'Physics', 1), (11, 'Biology', 1);
INSERT INTO questions VALUES
  (1, 'Q1', 'A', 'B', 'C', 'D', 'A', NULL, 10, 2020, 1),
  (2, 'Q2', 'A', 'B', 'C', 'D', 'B', 'E2', 10, 2020, 1);
)sql";

std::string sound_bank() { return std::string(test::standard_schema_sql) + std::string(sound_rows); }

// Enough questions of one paper to fill many pages. The ids are the table's row keys and there is no
// index, so the questions statement walks the table's leaf pages in id order and gives each row as it goes.
std::string large_bank_sql() {
  std::string sql = R"sql(
CREATE TABLE exams (exam_id INTEGER PRIMARY KEY, exam_name TEXT);
CREATE TABLE subjects (subject_id INTEGER PRIMARY KEY, subject_name TEXT, exam_id INTEGER);
CREATE TABLE questions (question_id INTEGER PRIMARY KEY, question_text TEXT, option_a TEXT, option_b TEXT,
  option_c TEXT, option_d TEXT, correct_option TEXT, explanation TEXT, subject_id INTEGER, exam_year INTEGER,
  exam_id INTEGER);
INSERT INTO exams VALUES (1, 'JAMB');
INSERT INTO subjects VALUES (10, 'Physics', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
INSERT INTO questions SELECT i, 'Question ' || i || ' ' || hex(zeroblob(100)), 'A', 'B', 'C', 'D', 'A', NULL,
  10, 2020, 1 FROM n;
)sql";
  return sql;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A reply as a failure message shows it: long lists cut short.
std::string shown(const std::string& body) { return body.size() > 300 ? body.substr(0, 300) + "..." : body; }

std::string random_bytes(std::size_t size) {
  std::mt19937 generator(20240601);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// The page number (from 1) of the middle leaf page of the questions table.
int middle_question_leaf(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'questions' AND pagetype = 'leaf' ORDER BY path",
                     -1, &statement, nullptr);
  std::vector<int> leaves;
  while (sqlite3_step(statement) == SQLITE_ROW) leaves.push_back(sqlite3_column_int(statement, 0));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return leaves.empty() ? 0 : leaves[leaves.size() / 2];
}

struct DamagedBankTest : testing::Test {
  std::string bank = test::use_temp_bank_path();

  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  void clear() {
    std::error_code ignored;
    std::filesystem::remove_all(bank, ignored);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) std::filesystem::remove(bank + suffix, ignored);
  }

  // Each command twice: answered exactly once each time, the same way, and the file untouched.
  void expect_every_command(const std::function<std::string(const test::CommandCase&)>& expected_failure) {
    const test::FileSnapshot before = test::snapshot(bank);
    for (int round = 0; round < 2; ++round) {
      for (const test::CommandCase& command : test::every_command()) {
        const test::CallAnswer answer = test::call_command(command.name, command.arguments);
        EXPECT_TRUE(answer.handled) << command.name;
        EXPECT_EQ(answer.replies, 1) << command.name;
        EXPECT_FALSE(answer.ok) << command.name;
        const std::string expected = test::failure_body(expected_failure(command));
        EXPECT_TRUE(answer.body == expected)
            << command.name << ", round " << round << "\n  answered " << shown(answer.body) << "\n  expected " << expected;
      }
    }
    EXPECT_TRUE(test::snapshot(bank) == before) << "the bank's file or folder changed";
  }

  // A sound bank in the damaged one's place is answered at once.
  void expect_recovery() {
    clear();
    ASSERT_TRUE(test::make_bank(bank, sound_bank()));
    const test::CallAnswer answer = test::call_command("get_exams", "{}");
    EXPECT_TRUE(answer.ok) << answer.body;
    EXPECT_EQ(answer.body, R"([{"exam_id":1,"exam_name":"JAMB"},{"exam_id":2,"exam_name":"WAEC"}])");
  }
};

TEST_F(DamagedBankTest, RandomBytesAreNotADatabase) {
  write_file(bank, random_bytes(8192));
  expect_every_command([](const test::CommandCase&) { return std::string("file is not a database"); });
  expect_recovery();
}

TEST_F(DamagedBankTest, ATruncatedBankIsMalformed) {
  ASSERT_TRUE(test::make_bank(bank, large_bank_sql()));
  const std::string whole = read_file(bank);
  ASSERT_GT(whole.size(), 16384u);
  // The engine sees that pages are missing when the file is shorter than the page count in its header says.
  for (std::size_t length : {whole.size() / 2, std::size_t{4096}, std::size_t{4097}, whole.size() - 8192 + 100}) {
    SCOPED_TRACE("truncated to " + std::to_string(length) + " bytes");
    write_file(bank, whole.substr(0, length));
    expect_every_command([](const test::CommandCase&) { return std::string("database disk image is malformed"); });
  }
  expect_recovery();
}

TEST_F(DamagedBankTest, AnEmptyFileHasNoTables) {
  write_file(bank, "");
  expect_every_command([](const test::CommandCase& command) { return test::missing_table_message("", command.sql); });
  EXPECT_EQ(std::filesystem::file_size(bank), 0u);
  expect_recovery();
}

TEST_F(DamagedBankTest, ABankWithoutTheQuestionTablesAnswersWhatItHas) {
  constexpr std::string_view schema = "CREATE TABLE exams (exam_id INTEGER PRIMARY KEY, exam_name TEXT);";
  ASSERT_TRUE(test::make_bank(bank, std::string(schema) + "INSERT INTO exams VALUES (1, 'JAMB');"));
  const test::FileSnapshot before = test::snapshot(bank);
  for (int round = 0; round < 2; ++round) {
    for (const test::CommandCase& command : test::every_command()) {
      const test::CallAnswer answer = test::call_command(command.name, command.arguments);
      EXPECT_EQ(answer.replies, 1) << command.name;
      if (command.name == "get_exams") {
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.body, R"([{"exam_id":1,"exam_name":"JAMB"}])");
      } else {
        EXPECT_FALSE(answer.ok) << command.name;
        EXPECT_EQ(answer.body, test::failure_body(test::missing_table_message(schema, command.sql))) << command.name;
      }
    }
  }
  EXPECT_TRUE(test::snapshot(bank) == before);
  expect_recovery();
}

// A page of zeros in the middle of the questions table: lists end quietly at the damage with the rows read
// before it; the count, which must read every page, fails.
TEST_F(DamagedBankTest, ADamagedPageEndsListsAtTheDamage) {
  ASSERT_TRUE(test::make_bank(bank, large_bank_sql()));
  const test::CallAnswer whole = test::call_command("get_questions", R"({"subjectId":10,"examYear":2020})");
  ASSERT_TRUE(whole.ok);
  const json all = json::parse(whole.body);
  ASSERT_EQ(all.size(), 600u);

  const int page = middle_question_leaf(bank);
  ASSERT_GT(page, 1);
  std::string bytes = read_file(bank);
  constexpr std::size_t page_size = 4096;
  ASSERT_EQ(bytes.size() % page_size, 0u);
  bytes.replace(static_cast<std::size_t>(page - 1) * page_size, page_size, page_size, '\0');
  write_file(bank, bytes);
  const test::FileSnapshot before = test::snapshot(bank);

  for (int round = 0; round < 2; ++round) {
    const test::CallAnswer questions = test::call_command("get_questions", R"({"subjectId":10,"examYear":2020})");
    ASSERT_TRUE(questions.ok) << questions.body;
    const json part = json::parse(questions.body);
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), all.size());
    for (std::size_t i = 0; i < part.size() && i < all.size(); ++i) EXPECT_EQ(part[i], all[i]) << "question " << i;

    // The years were all read before the damaged page ends the scan, but the list stops there too.
    const test::CallAnswer years = test::call_command("get_years", R"({"subjectId":10})");
    EXPECT_TRUE(years.ok);
    EXPECT_EQ(years.body, "[]");

    // A random draw sorts every row before it gives the first: the damage is met before any row.
    const test::CallAnswer random = test::call_command("get_random_questions", R"({"examName":"JAMB","count":40})");
    EXPECT_TRUE(random.ok);
    EXPECT_EQ(random.body, "[]");

    EXPECT_EQ(test::call_command("get_exams", "{}").body, R"([{"exam_id":1,"exam_name":"JAMB"}])");
    const test::CallAnswer stats = test::call_command("db_stats", "{}");
    EXPECT_FALSE(stats.ok);
    EXPECT_EQ(stats.body, test::failure_body("database disk image is malformed"));
  }
  EXPECT_TRUE(test::snapshot(bank) == before);
  expect_recovery();
}

TEST_F(DamagedBankTest, AFolderAtTheBankPathCannotBeOpened) {
  ASSERT_TRUE(std::filesystem::create_directory(bank));
  expect_every_command([&](const test::CommandCase&) { return "unable to open database file: " + bank; });
  EXPECT_TRUE(std::filesystem::is_empty(bank));
  expect_recovery();
}

}  // namespace
