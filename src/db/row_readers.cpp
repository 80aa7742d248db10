#include "db/row_readers.hpp"

namespace vexlora::db {
namespace {

// Steps until `read` fills `record` from a row; a row it cannot read is skipped, and the end or a step
// error (after which the cursor is finished) gives false. One record serves every row tried: `read` sets
// each of its fields before it says yes, so what a row that failed part way left in it is overwritten.
template <class Record, class Read>
bool next_record(RowCursor& cursor, Record& record, Read read) {
  while (true) {
    auto row = next(cursor);
    if (!row) continue;
    if (!*row) return false;
    if (read(**row, cursor, record)) return true;
  }
}

// The reader's record as a value, built where it is returned.
template <class Record>
std::optional<Record> give(RowCursor& cursor, bool (*reader)(RowCursor&, Record&)) {
  std::optional<Record> record(std::in_place);
  if (!reader(cursor, *record)) record.reset();
  return record;
}

// The store of the texts read through the cursor, made when the first of them is read. The first block
// is left unset: only bytes that have been written are ever read.
TextStore& text_store(RowCursor& cursor) {
  if (!cursor.texts) cursor.texts = std::make_shared_for_overwrite<TextStore>();
  return *cursor.texts;
}

// The readers of one row each: true once every field of the record is set. Each record shares the store
// that its texts were copied into. Out of line, so that the loop over a row's columns keeps its values in
// registers rather than share them with the stepping around it.

[[gnu::noinline]] bool read_exam(Row row, RowCursor& cursor, Exam& e) {
  if (!(take_int64(row, 0, e.exam_id) && take_text(row, 1, text_store(cursor), e.exam_name))) return false;
  e.store = cursor.texts;
  return true;
}

[[gnu::noinline]] bool read_subject(Row row, RowCursor& cursor, Subject& s) {
  TextStore& texts = text_store(cursor);
  if (!(take_int64(row, 0, s.subject_id) && take_text(row, 1, texts, s.subject_name) &&
        take_text(row, 2, texts, s.exam_name)))
    return false;
  s.store = cursor.texts;
  return true;
}

[[gnu::noinline]] bool read_question(Row row, RowCursor& cursor, Question& q) {
  TextStore& texts = text_store(cursor);
  if (!(take_int64(row, 0, q.question_id) && take_text(row, 1, texts, q.question_text) &&
        take_text(row, 2, texts, q.option_a) && take_text(row, 3, texts, q.option_b) &&
        take_text(row, 4, texts, q.option_c) && take_text(row, 5, texts, q.option_d) &&
        take_text(row, 6, texts, q.correct_option) && take_optional_text(row, 7, texts, q.explanation)))
    return false;
  q.store = cursor.texts;
  return true;
}

[[gnu::noinline]] bool read_exam_count(Row row, RowCursor& cursor, ExamCount& c) {
  if (!(take_text(row, 0, text_store(cursor), c.exam) && take_int64(row, 1, c.count))) return false;
  c.store = cursor.texts;
  return true;
}

}  // namespace

bool map_exam_row(RowCursor& cursor, Exam& out) { return next_record(cursor, out, read_exam); }
bool map_subject_row(RowCursor& cursor, Subject& out) { return next_record(cursor, out, read_subject); }
bool map_question_row(RowCursor& cursor, Question& out) { return next_record(cursor, out, read_question); }
bool map_breakdown_row(RowCursor& cursor, ExamCount& out) { return next_record(cursor, out, read_exam_count); }
bool map_year_row(RowCursor& cursor, std::int64_t& out) {
  return next_record(cursor, out,
                     [](Row row, RowCursor&, std::int64_t& year) { return take_int64(row, 0, year); });
}

std::optional<Exam> map_exam_row(RowCursor& cursor) { return give<Exam>(cursor, map_exam_row); }
std::optional<Subject> map_subject_row(RowCursor& cursor) { return give<Subject>(cursor, map_subject_row); }
std::optional<Question> map_question_row(RowCursor& cursor) { return give<Question>(cursor, map_question_row); }
std::optional<ExamCount> map_breakdown_row(RowCursor& cursor) {
  return give<ExamCount>(cursor, map_breakdown_row);
}
std::optional<std::int64_t> map_year_row(RowCursor& cursor) { return give<std::int64_t>(cursor, map_year_row); }

}  // namespace vexlora::db
