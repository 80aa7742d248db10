#pragma once
// The six question-bank command bodies. Each opens its own connection, runs its fixed statement(s), and
// has finalized the statements and closed the connection by the time it returns its value or the
// display text of the error that stopped it.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.hpp"

namespace vexlora {

template <class T>
using CommandResult = std::expected<T, std::string>;

CommandResult<std::vector<db::Exam>> get_exams();
CommandResult<std::vector<db::Subject>> get_subjects(std::string_view exam_name);
CommandResult<std::vector<std::int64_t>> get_years(std::int64_t subject_id);
CommandResult<std::vector<db::Question>> get_questions(std::int64_t subject_id, std::int64_t exam_year);
// A negative count means no limit.
CommandResult<std::vector<db::Question>> get_random_questions(std::string_view exam_name, std::int64_t count);
CommandResult<db::DbStats> db_stats();

}  // namespace vexlora
