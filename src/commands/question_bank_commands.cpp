#include "commands/question_bank_commands.hpp"

#include <initializer_list>
#include <optional>

#include "db/connection.hpp"
#include "db/row_cursor.hpp"
#include "db/row_readers.hpp"
#include "db/statement.hpp"
#include "db/statements.hpp"

namespace vexlora {
namespace {

std::unexpected<std::string> failure(const db::DbError& error) { return std::unexpected(db::display(error)); }

// Room for a whole paper (up to about sixty questions) from the start, so that the records are not moved
// again and again while the list grows; shorter lists leave a few KiB unused for the length of a call.
constexpr std::size_t expected_rows = 64;

// Prepares, binds and reads one statement on `connection`; a step error ends the list with the rows so far.
template <class Record>
CommandResult<std::vector<Record>> read_list(db::DbConnection& connection, std::string_view sql,
                                             std::initializer_list<db::BindValue> values,
                                             bool (*reader)(db::RowCursor&, Record&)) {
  auto statement = db::prepare(connection, sql);
  if (!statement) return failure(statement.error());
  if (auto bound = db::bind(*statement, values); !bound) return failure(bound.error());
  std::vector<Record> records;
  records.reserve(expected_rows);
  db::RowCursor cursor(*statement);
  // Each record is read straight into its place at the end of the list; the place made after the last
  // record is given up.
  while (reader(cursor, records.emplace_back())) continue;
  records.pop_back();
  return records;
}

// One connection for one statement; the statement is gone before the connection closes.
template <class Record>
CommandResult<std::vector<Record>> run_list(std::string_view sql, std::initializer_list<db::BindValue> values,
                                            bool (*reader)(db::RowCursor&, Record&)) {
  auto connection = db::open_connection();
  if (!connection) return failure(connection.error());
  return read_list(*connection, sql, values, reader);
}

}  // namespace

CommandResult<std::vector<db::Exam>> get_exams() {
  return run_list<db::Exam>(db::sql::exams, {}, db::map_exam_row);
}

CommandResult<std::vector<db::Subject>> get_subjects(std::string_view exam_name) {
  return run_list<db::Subject>(db::sql::subjects, {exam_name}, db::map_subject_row);
}

CommandResult<std::vector<std::int64_t>> get_years(std::int64_t subject_id) {
  return run_list<std::int64_t>(db::sql::years, {subject_id}, db::map_year_row);
}

CommandResult<std::vector<db::Question>> get_questions(std::int64_t subject_id, std::int64_t exam_year) {
  return run_list<db::Question>(db::sql::questions, {subject_id, exam_year}, db::map_question_row);
}

CommandResult<std::vector<db::Question>> get_random_questions(std::string_view exam_name, std::int64_t count) {
  return run_list<db::Question>(db::sql::random_questions, {exam_name, count}, db::map_question_row);
}

CommandResult<db::DbStats> db_stats() {
  auto connection = db::open_connection();
  if (!connection) return failure(connection.error());

  db::DbStats stats;
  {
    auto statement = db::prepare(*connection, db::sql::count);
    if (!statement) return failure(statement.error());
    if (auto bound = db::bind(*statement, {}); !bound) return failure(bound.error());
    db::RowCursor cursor(*statement);
    auto total = db::read_single_int64(cursor);
    if (!total) return failure(total.error());
    stats.total = *total;
  }

  auto breakdown = read_list<db::ExamCount>(*connection, db::sql::breakdown, {}, db::map_breakdown_row);
  if (!breakdown) return std::unexpected(std::move(breakdown.error()));
  stats.breakdown = std::move(*breakdown);
  return stats;
}

}  // namespace vexlora
