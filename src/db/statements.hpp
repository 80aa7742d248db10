/*
 * Holds the SQL texts as constants whose byte lengths are checked at compile time, so an edit to a
 * text without a matching length update fails the build. The newlines and indentation are part of
 * each text and count toward its length.
 */
#pragma once
// The seven fixed statements of the question-bank commands, handed to the engine with their exact length.

#include <string_view>

namespace vexlora::db::sql {

inline constexpr std::string_view exams = "SELECT exam_id, exam_name FROM exams ORDER BY exam_name";

// ?1 is matched against exam_name, not an id.
inline constexpr std::string_view subjects =
    "SELECT s.subject_id, s.subject_name, e.exam_name\n"
    "         FROM subjects s\n"
    "         JOIN exams e ON e.exam_id = s.exam_id\n"
    "         WHERE e.exam_name = ?1\n"
    "         ORDER BY s.subject_name";

// Years of 0 or below are left out, newest first.
inline constexpr std::string_view years =
    "SELECT DISTINCT exam_year FROM questions\n"
    "         WHERE subject_id = ?1 AND exam_year > 0\n"
    "         ORDER BY exam_year DESC";

inline constexpr std::string_view questions =
    "SELECT question_id, question_text,\n"
    "                option_a, option_b, option_c, option_d,\n"
    "                correct_option, explanation\n"
    "         FROM questions\n"
    "         WHERE subject_id = ?1 AND exam_year = ?2\n"
    "         ORDER BY question_id";

// ?1 is an exam name and ?2 the row limit; ORDER BY RANDOM() gives a fresh order each time the
// statement runs.
inline constexpr std::string_view random_questions =
    "SELECT q.question_id, q.question_text,\n"
    "                q.option_a, q.option_b, q.option_c, q.option_d,\n"
    "                q.correct_option, q.explanation\n"
    "         FROM questions q\n"
    "         JOIN subjects s ON s.subject_id = q.subject_id\n"
    "         JOIN exams e    ON e.exam_id    = s.exam_id\n"
    "         WHERE e.exam_name = ?1 AND q.exam_year > 0\n"
    "         ORDER BY RANDOM()\n"
    "         LIMIT ?2";

inline constexpr std::string_view count = "SELECT COUNT(*) FROM questions";

inline constexpr std::string_view breakdown =
    "SELECT e.exam_name, COUNT(*) as c\n"
    "         FROM questions q JOIN exams e ON e.exam_id=q.exam_id\n"
    "         GROUP BY e.exam_name ORDER BY c DESC";

// Each number is the exact byte count of the text above, every newline and space included.
static_assert(exams.size() == 55);
static_assert(subjects.size() == 185);
static_assert(years.size() == 122);
static_assert(questions.size() == 238);
static_assert(random_questions.size() == 382);
static_assert(count.size() == 30);
static_assert(breakdown.size() == 141);

}  // namespace vexlora::db::sql
