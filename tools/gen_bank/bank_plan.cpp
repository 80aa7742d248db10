/*
 * Describes the synthetic question bank and lays it out. The four exam lists give each exam its
 * year range, total questions, complete-paper size, undated count and subjects; small_bank_exams
 * keeps all of that but shrinks the totals. plan_bank first places each exam's undated questions,
 * then fills shuffled subject-year slots with papers drawn through the Prng until the total is met
 * exactly. Finally it sorts every paper by exam, subject and year.
 */
#include "bank_plan.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

namespace vexlora::gen_bank {
namespace {

std::vector<std::string> jamb_subjects() {
  return {"Use of English", "Mathematics", "Physics", "Chemistry", "Biology", "Economics", "Government",
          "Literature in English", "Geography", "Commerce", "Principles of Accounts",
          "Christian Religious Studies", "Islamic Religious Studies", "Agricultural Science", "History",
          "Yoruba", "Igbo", "Hausa", "French", "Computer Studies", "Home Economics"};
}

std::vector<std::string> waec_subjects() {
  return {"English Language", "General Mathematics", "Further Mathematics", "Physics", "Chemistry",
          "Biology", "Economics", "Government", "Literature in English", "Geography", "Commerce",
          "Financial Accounting", "Civic Education", "Agricultural Science", "Christian Religious Studies",
          "Islamic Studies", "Data Processing", "Technical Drawing", "Marketing", "Yoruba Language"};
}

std::vector<std::string> postutme_subjects() {
  return {"Use of English", "Mathematics", "Physics", "Chemistry", "Biology", "Economics", "Government",
          "Literature in English", "Geography", "Commerce", "Accounting", "Current Affairs",
          "General Knowledge", "Christian Religious Studies", "Islamic Religious Studies",
          "Agricultural Science", "History", "Civic Education", "Computer Science", "Logical Reasoning"};
}

std::vector<std::string> gce_subjects() {
  return {"English Language", "Mathematics", "Further Mathematics", "Physics", "Chemistry", "Biology",
          "Economics", "Government", "Literature in English", "Geography", "Commerce",
          "Financial Accounting", "Civic Education", "Agricultural Science", "Christian Religious Studies",
          "Islamic Studies", "Computer Studies", "Office Practice", "Insurance", "French"};
}

}  // namespace

std::vector<ExamPlan> full_bank_exams() {
  return {
      {"JAMB", 1999, 2025, 13931, 40, 12, jamb_subjects()},
      {"WAEC", 2017, 2025, 7170, 50, 8, waec_subjects()},
      {"POSTUTME", 2010, 2024, 5512, 25, 10, postutme_subjects()},
      {"GCE", 2015, 2024, 797, 50, 5, gce_subjects()},
  };
}

std::vector<ExamPlan> small_bank_exams() {
  auto exams = full_bank_exams();
  // Indexed in the order of full_bank_exams, so this array needs one size for each exam there.
  const std::int64_t sizes[] = {400, 200, 150, 80};
  for (std::size_t i = 0; i < exams.size(); ++i) {
    exams[i].questions = sizes[i];
    exams[i].undated = 3;
  }
  return exams;
}

std::expected<BankPlan, std::string> plan_bank(std::vector<ExamPlan> exams, Prng& rng) {
  BankPlan plan;
  for (std::size_t e = 0; e < exams.size(); ++e) {
    const ExamPlan& exam = exams[e];
    // More undated questions than questions would make the dated remainder negative.
    if (exam.subjects.empty() || exam.undated > exam.questions) {
      return std::unexpected("exam " + exam.name + " has no subjects or too many undated questions");
    }

    // The undated questions sit with the exam's first two subjects, as a bank's loose practice items would.
    const int undated_first = (exam.undated + 1) / 2;
    if (undated_first > 0) plan.papers.push_back({e, 0, 0, undated_first});
    if (exam.undated - undated_first > 0) {
      // With only one subject, the second half also goes to subject 0, which then has two year-0
      // papers.
      plan.papers.push_back({e, exam.subjects.size() > 1 ? 1u : 0u, 0, exam.undated - undated_first});
    }

    // Real banks hold some subject-years and miss others: fill randomly chosen slots of the grid, most
    // with a complete paper and some with a partial one, until the exam's count is reached exactly.
    std::vector<std::pair<std::size_t, int>> slots;
    for (std::size_t s = 0; s < exam.subjects.size(); ++s) {
      for (int y = exam.first_year; y <= exam.last_year; ++y) slots.emplace_back(s, y);
    }
    shuffle(rng, slots);

    // For JAMB, 13931 − 12 = 13919 dated questions go into 21 subjects × 27 years = 567 slots, up
    // to 22,680 questions at 40 per paper.
    std::int64_t left = exam.questions - exam.undated;
    for (const auto& [subject, year] : slots) {
      if (left == 0) break;
      std::int64_t size = exam.paper_size;
      // When chance(rng, 20) holds, the paper is partial: its size is drawn between a quarter of
      // the full size (at least 1) and one less than full. For a paper size of 40, the bounds
      // passed are 10 and 39.
      if (chance(rng, 20)) size = between(rng, std::max(1, exam.paper_size / 4), exam.paper_size - 1);
      // The last paper is cut to what remains, so the exam's count is met exactly.
      size = std::min(size, left);
      plan.papers.push_back({e, subject, year, static_cast<int>(size)});
      left -= size;
    }
    // left stays positive only when every slot was filled before the total was reached.
    if (left > 0) {
      return std::unexpected("exam " + exam.name + ": " + std::to_string(left) +
                             " questions do not fit its subjects and years");
    }
  }

  // Because year 0 sorts first, each subject's undated papers come ahead of its dated ones.
  std::sort(plan.papers.begin(), plan.papers.end(), [](const Paper& a, const Paper& b) {
    return std::tie(a.exam, a.subject, a.year) < std::tie(b.exam, b.subject, b.year);
  });
  // The exams are moved into the plan only after the loop, which reads them through the reference
  // exam.
  plan.exams = std::move(exams);
  return plan;
}

}  // namespace vexlora::gen_bank
