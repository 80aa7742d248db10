// gen_bank: writes the synthetic question bank that the benchmarks read.
//   gen_bank OUTPUT            the full-size bank (27,410 questions)
//   gen_bank --small OUTPUT    the same exams and subjects with a few hundred questions
// The seed is fixed: every run writes the same bank.

#include <cstdio>
#include <string>
#include <string_view>

#include "generate_bank.hpp"

int main(int argc, char** argv) {
  using namespace vexlora::gen_bank;
  bool small = false;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--small") {
      small = true;
    } else if (output.empty() && !arg.starts_with("-")) {
      output = arg;
    } else {
      output.clear();
      break;
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: gen_bank [--small] OUTPUT\n");
    return 2;
  }

  auto plan = generate_bank(output, small ? small_bank_exams() : full_bank_exams());
  if (!plan) {
    std::fprintf(stderr, "gen_bank: %s\n", plan.error().c_str());
    return 1;
  }

  long long questions = 0;
  for (const Paper& p : plan->papers) questions += p.questions;
  std::printf("gen_bank: %lld questions in %s\n", questions, output.c_str());
  return 0;
}
