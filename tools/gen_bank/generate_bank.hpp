#pragma once
// One run of the generator: seed, plan, write.

#include <expected>
#include <string>
#include <vector>

#include "bank_plan.hpp"

namespace vexlora::gen_bank {

// Writes the bank of `exams` to `path` from the fixed seed and returns its plan.
std::expected<BankPlan, std::string> generate_bank(const std::string& path, std::vector<ExamPlan> exams);

}  // namespace vexlora::gen_bank
