#include "generate_bank.hpp"

#include <utility>

#include "bank_writer.hpp"
#include "prng.hpp"

namespace vexlora::gen_bank {

std::expected<BankPlan, std::string> generate_bank(const std::string& path, std::vector<ExamPlan> exams) {
  // One stream feeds both the layout and the texts, so the seed alone fixes the whole file.
  Prng rng = make_prng(kBankSeed);
  auto plan = plan_bank(std::move(exams), rng);
  if (!plan) return plan;
  if (auto written = write_bank(path, *plan, rng); !written) return std::unexpected(written.error());
  return plan;
}

}  // namespace vexlora::gen_bank
