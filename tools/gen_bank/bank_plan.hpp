#pragma once
// What the synthetic bank holds: its exams, their subjects and years, and how the questions of each exam
// fall into papers (one subject, one year).

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "prng.hpp"

namespace vexlora::gen_bank {

struct ExamPlan {
  std::string name;                   // exam_name as the page sends it
  int first_year = 0;
  int last_year = 0;
  std::int64_t questions = 0;         // all questions of the exam, undated ones included
  int paper_size = 0;                 // questions in a complete paper
  int undated = 0;                    // questions stored with exam_year 0
  std::vector<std::string> subjects;
};

struct Paper {
  std::size_t exam = 0;     // index into the exam list
  std::size_t subject = 0;  // index into that exam's subjects
  int year = 0;             // 0 for the undated questions of a subject
  int questions = 0;
};

struct BankPlan {
  std::vector<ExamPlan> exams;
  std::vector<Paper> papers;  // in the order the questions are written: exam, subject, year
};

// The full-size bank: 27,410 questions as the page's exam tiles count them.
std::vector<ExamPlan> full_bank_exams();

// The same exams and subjects with few questions, for quick runs.
std::vector<ExamPlan> small_bank_exams();

// Lays the questions of every exam out into papers. Fails when an exam's questions do not fit its
// subject-year grid.
std::expected<BankPlan, std::string> plan_bank(std::vector<ExamPlan> exams, Prng& rng);

}  // namespace vexlora::gen_bank
