#pragma once
// Fixture question banks built from SQL text, for tests and benchmarks.

#include <expected>
#include <string>
#include <string_view>

namespace vexlora::test {

// The bank's three tables with the column types a real bank uses. No NOT NULL constraints, so fixtures
// can hold the NULLs that the row readers must skip.
inline constexpr std::string_view standard_schema_sql = R"sql(
CREATE TABLE exams (
  exam_id INTEGER PRIMARY KEY,
  exam_name TEXT
);
CREATE TABLE subjects (
  subject_id INTEGER PRIMARY KEY,
  subject_name TEXT,
  exam_id INTEGER
);
CREATE TABLE questions (
  question_id INTEGER PRIMARY KEY,
  question_text TEXT,
  option_a TEXT,
  option_b TEXT,
  option_c TEXT,
  option_d TEXT,
  correct_option TEXT,
  explanation TEXT,
  subject_id INTEGER,
  exam_year INTEGER,
  exam_id INTEGER
);
CREATE INDEX questions_by_paper ON questions (subject_id, exam_year);
)sql";

// The same tables without declared types: every value keeps the storage class it was inserted with
// (a text '12' or a real 12.0 in an id column stays so).
inline constexpr std::string_view loose_schema_sql = R"sql(
CREATE TABLE exams (exam_id, exam_name);
CREATE TABLE subjects (subject_id, subject_name, exam_id);
CREATE TABLE questions (question_id, question_text, option_a, option_b, option_c, option_d,
                        correct_option, explanation, subject_id, exam_year, exam_id);
)sql";

// `text` as an SQL string literal.
std::string sql_literal(std::string_view text);

// Writes a new bank at `path` (removing any old file there first) by running `sql` on it.
std::expected<void, std::string> make_bank(const std::string& path, std::string_view sql);

// A fresh folder that is removed, with everything in it, when the value is destroyed.
struct TempDir {
  std::string path;

  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
};

}  // namespace vexlora::test
