#pragma once
// The records that result rows become; fields in declaration order, which is also their JSON order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexlora::db {

struct Exam {
  std::int64_t exam_id = 0;
  std::string exam_name;
};

struct Subject {
  std::int64_t subject_id = 0;
  std::string subject_name;
  std::string exam_name;
};

struct Question {
  std::int64_t question_id = 0;
  std::string question_text;
  std::string option_a;
  std::string option_b;
  std::string option_c;
  std::string option_d;
  std::string correct_option;
  std::optional<std::string> explanation;
};

// One item of the statistics breakdown; written with its keys sorted ("count", then "exam").
struct ExamCount {
  std::string exam;
  std::int64_t count = 0;
};

// The statistics object; written with its keys sorted ("breakdown", then "total").
struct DbStats {
  std::vector<ExamCount> breakdown;
  std::int64_t total = 0;
};

}  // namespace vexlora::db
