#include "db/row_readers.hpp"

namespace vexlora::db {
namespace {

// Steps until `read` builds a record from a row; a row it cannot read is skipped, and the end or a step
// error (after which the cursor is finished) gives nothing.
template <class Read>
auto next_record(RowCursor& cursor, Read read) -> decltype(read(Row{})) {
  while (true) {
    auto row = next(cursor);
    if (!row) continue;
    if (!*row) return std::nullopt;
    if (auto record = read(**row)) return record;
  }
}

}  // namespace

std::optional<Exam> map_exam_row(RowCursor& cursor) {
  return next_record(cursor, [](Row row) -> std::optional<Exam> {
    Exam e;
    if (take_int64(row, 0, e.exam_id) && take_text(row, 1, e.exam_name)) return e;
    return std::nullopt;
  });
}

std::optional<Subject> map_subject_row(RowCursor& cursor) {
  return next_record(cursor, [](Row row) -> std::optional<Subject> {
    Subject s;
    if (take_int64(row, 0, s.subject_id) && take_text(row, 1, s.subject_name) &&
        take_text(row, 2, s.exam_name))
      return s;
    return std::nullopt;
  });
}

std::optional<Question> map_question_row(RowCursor& cursor) {
  return next_record(cursor, [](Row row) -> std::optional<Question> {
    Question q;
    if (take_int64(row, 0, q.question_id) && take_text(row, 1, q.question_text) &&
        take_text(row, 2, q.option_a) && take_text(row, 3, q.option_b) &&
        take_text(row, 4, q.option_c) && take_text(row, 5, q.option_d) &&
        take_text(row, 6, q.correct_option) && take_optional_text(row, 7, q.explanation))
      return q;
    return std::nullopt;
  });
}

std::optional<ExamCount> map_breakdown_row(RowCursor& cursor) {
  return next_record(cursor, [](Row row) -> std::optional<ExamCount> {
    ExamCount c;
    if (take_text(row, 0, c.exam) && take_int64(row, 1, c.count)) return c;
    return std::nullopt;
  });
}

std::optional<std::int64_t> map_year_row(RowCursor& cursor) {
  return next_record(cursor, [](Row row) -> std::optional<std::int64_t> {
    std::int64_t year = 0;
    if (take_int64(row, 0, year)) return year;
    return std::nullopt;
  });
}

}  // namespace vexlora::db
