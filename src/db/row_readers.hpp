#pragma once
// Row readers: each gives the next readable record of a cursor and nothing at the end. A row that cannot
// be read into its record is skipped; a step error ends the rows quietly.

#include <cstdint>
#include <optional>

#include "db/records.hpp"
#include "db/row_cursor.hpp"

namespace vexlora::db {

std::optional<Exam> map_exam_row(RowCursor& cursor);          // exam_id, exam_name
std::optional<Subject> map_subject_row(RowCursor& cursor);    // subject_id, subject_name, exam_name
std::optional<Question> map_question_row(RowCursor& cursor);  // question_id ... explanation
std::optional<ExamCount> map_breakdown_row(RowCursor& cursor);  // exam name, count
std::optional<std::int64_t> map_year_row(RowCursor& cursor);  // an INTEGER in column 0

// The same readers building the record where it is to stay, such as the next element of a list: true
// with the record set, or false at the end with the record left in no particular state.
bool map_exam_row(RowCursor& cursor, Exam& out);
bool map_subject_row(RowCursor& cursor, Subject& out);
bool map_question_row(RowCursor& cursor, Question& out);
bool map_breakdown_row(RowCursor& cursor, ExamCount& out);
bool map_year_row(RowCursor& cursor, std::int64_t& out);

}  // namespace vexlora::db
