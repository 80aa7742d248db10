// The synthetic bank is what every benchmark figure rests on: its shape is checked here.

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "bank_plan.hpp"
#include "generate_bank.hpp"

namespace vexlora::gen_bank {
namespace {

namespace fs = std::filesystem;

// mkdtemp rewrites the XXXXXX in place and creates a uniquely named directory. The destructor
// removes it together with everything written inside.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "gen_bank_test.XXXXXX").string();
    path = mkdtemp(templ.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// Opens the file read-only. Copying is deleted so that exactly one destructor closes the handle.
struct Db {
  sqlite3* db = nullptr;
  explicit Db(const fs::path& file) { sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr); }
  ~Db() { sqlite3_close(db); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Rows of a query as text, each column's value or "NULL".
  std::vector<std::vector<std::string>> rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Checking st stops the loop when prepare failed; the failure has already been recorded by the
    // EXPECT above, and an empty result is returned.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      auto& row = out.emplace_back();
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        // Numbers come back in their text form. The byte count is read after sqlite3_column_text,
        // so it matches the text pointer and keeps any embedded bytes.
        row.emplace_back(text ? std::string(text, sqlite3_column_bytes(st, c)) : "NULL");
      }
    }
    sqlite3_finalize(st);
    return out;
  }
  std::int64_t number(const std::string& sql) const {
    auto r = rows(sql);
    // Parses the first column of the first row, and returns -1 when the query yields no rows at
    // all.
    return r.empty() ? -1 : std::stoll(r[0][0]);
  }
};

// Reads the lead byte to get the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
// gives 3, 11110xxx gives 4, and anything else fails. Each following byte must be 10xxxxxx.
// Example: C3 A9 has C3 >> 5 == 6, so 2 bytes, and A9 & C0 == 80, so it passes.
bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Uses the same seed and the same first call as generate_bank, so it yields the plan behind the
// written file. On failure it records the error and returns an empty plan so the test can go on.
BankPlan planned(std::vector<ExamPlan> exams) {
  Prng rng = make_prng(kBankSeed);
  auto plan = plan_bank(std::move(exams), rng);
  EXPECT_TRUE(plan.has_value()) << plan.error();
  return plan ? *plan : BankPlan{};
}

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct ExamShape {
  const char* name;
  std::int64_t questions;
  int first_year, last_year;
};
// Listed in plan order, which is also descending question count; the by-exam query sorted by
// COUNT(*) DESC depends on this. The counts add up to 27,410.
constexpr ExamShape kFullShape[] = {
    {"JAMB", 13931, 1999, 2025},
    {"WAEC", 7170, 2017, 2025},
    {"POSTUTME", 5512, 2010, 2024},
    {"GCE", 797, 2015, 2024},
};

TEST(BankPlan, FullPlanSplitsQuestionsIntoDistinctPapersWithinEachExamsYears) {
  const BankPlan plan = planned(full_bank_exams());
  ASSERT_EQ(plan.exams.size(), std::size(kFullShape));
  for (std::size_t e = 0; e < plan.exams.size(); ++e) {
    SCOPED_TRACE(plan.exams[e].name);
    EXPECT_EQ(plan.exams[e].name, kFullShape[e].name);
    EXPECT_GE(plan.exams[e].subjects.size(), 18u);
    EXPECT_LE(plan.exams[e].subjects.size(), 22u);
    std::int64_t total = 0, undated = 0;
    // Holds a (subject, year) pair per paper, so two papers for the same subject and year are
    // caught. Year 0 marks an undated paper.
    std::set<std::pair<std::size_t, int>> seen;
    for (const Paper& p : plan.papers) {
      if (p.exam != e) continue;
      total += p.questions;
      EXPECT_GT(p.questions, 0);
      EXPECT_LE(p.questions, plan.exams[e].paper_size);
      EXPECT_LT(p.subject, plan.exams[e].subjects.size());
      EXPECT_TRUE(seen.emplace(p.subject, p.year).second) << "paper laid out twice";
      if (p.year == 0) {
        undated += p.questions;
      } else {
        EXPECT_GE(p.year, kFullShape[e].first_year);
        EXPECT_LE(p.year, kFullShape[e].last_year);
      }
    }
    EXPECT_EQ(total, kFullShape[e].questions);
    EXPECT_GT(undated, 0);
  }
}

TEST(BankPlan, BothPlansHoldAFortyQuestionJambPaperAndFortyDatedQuestionsPerExam) {
  for (const BankPlan& plan : {planned(full_bank_exams()), planned(small_bank_exams())}) {
    bool forty = false;
    std::map<std::size_t, std::int64_t> dated;
    for (const Paper& p : plan.papers) {
      // Exam 0 is the first exam in the plan, JAMB.
      forty = forty || (p.exam == 0 && p.year > 0 && p.questions == 40);
      if (p.year > 0) dated[p.exam] += p.questions;
    }
    EXPECT_TRUE(forty);
    for (std::size_t e = 0; e < plan.exams.size(); ++e) EXPECT_GE(dated[e], 40) << plan.exams[e].name;
  }
}

TEST(BankPlan, FailsWhenAnExamsQuestionsDoNotFitItsGrid) {
  auto exams = full_bank_exams();
  // The error text must name the exam whose questions do not fit.
  exams[3].questions = 20 * 10 * 50 + 100;  // more than every GCE subject-year can hold
  Prng rng = make_prng(kBankSeed);
  auto plan = plan_bank(exams, rng);
  ASSERT_FALSE(plan.has_value());
  EXPECT_NE(plan.error().find("GCE"), std::string::npos);
}

class WrittenBank : public ::testing::Test {
 protected:
  // The full bank is written once for the whole suite and then read by every WrittenBank test.
  // dir_ is static because suite setup has no instance.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    auto written = generate_bank(file().string(), full_bank_exams());
    ASSERT_TRUE(written.has_value()) << written.error();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path file() { return dir_->path / "bank.db"; }
  static TempDir* dir_;
};
TempDir* WrittenBank::dir_ = nullptr;

TEST_F(WrittenBank, CountsPerExamMatchTheTilesByQuestionAndBySubjectRoad) {
  Db db(file());
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM questions"), 27410);
  // By the question's own exam_id and by its subject's exam: both roads give the same split.
  const auto by_question = db.rows(
      "SELECT e.exam_name, COUNT(*) FROM questions q JOIN exams e ON e.exam_id = q.exam_id"
      " GROUP BY e.exam_name ORDER BY COUNT(*) DESC");
  // Counts questions through their subject's exam instead of their own exam_id; equal results show
  // that the two exam links agree.
  const auto by_subject = db.rows(
      "SELECT e.exam_name, COUNT(*) FROM questions q JOIN subjects s ON s.subject_id = q.subject_id"
      " JOIN exams e ON e.exam_id = s.exam_id GROUP BY e.exam_name ORDER BY COUNT(*) DESC");
  ASSERT_EQ(by_question.size(), std::size(kFullShape));
  for (std::size_t i = 0; i < std::size(kFullShape); ++i) {
    EXPECT_EQ(by_question[i][0], kFullShape[i].name);
    EXPECT_EQ(by_question[i][1], std::to_string(kFullShape[i].questions));
  }
  EXPECT_EQ(by_subject, by_question);
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM questions q JOIN subjects s USING (subject_id)"
                      " WHERE q.exam_id <> s.exam_id"),
            0);
}

TEST_F(WrittenBank, YearsSpanEachExamsRangeWithSomeUndatedQuestions) {
  Db db(file());
  for (const ExamShape& exam : kFullShape) {
    SCOPED_TRACE(exam.name);
    const std::string where = " FROM questions q JOIN exams e USING (exam_id) WHERE e.exam_name = '" +
                              std::string(exam.name) + "'";
    // Year 0 marks undated questions, so the minimum is taken over positive years only; otherwise
    // it would always be 0.
    EXPECT_EQ(db.number("SELECT MIN(exam_year)" + where + " AND exam_year > 0"), exam.first_year);
    EXPECT_EQ(db.number("SELECT MAX(exam_year)" + where), exam.last_year);
    EXPECT_GT(db.number("SELECT COUNT(*)" + where + " AND exam_year = 0"), 0);
    EXPECT_EQ(db.number("SELECT COUNT(*)" + where + " AND exam_year < 0"), 0);
  }
}

TEST_F(WrittenBank, TextsHaveRealisticLengthsAndMakeUp) {
  Db db(file());
  const auto bytes = [&](const char* col, const char* agg) {
    // CAST AS BLOB makes length() count bytes rather than characters, matching the byte limits in
    // bank_text.hpp.
    return db.number(std::string("SELECT ") + agg + "(length(CAST(" + col + " AS BLOB))) FROM questions");
  };
  EXPECT_GE(bytes("question_text", "MIN"), 80);
  EXPECT_LE(bytes("question_text", "MAX"), 400);
  for (const char* option : {"option_a", "option_b", "option_c", "option_d"}) {
    EXPECT_GE(bytes(option, "MIN"), 5) << option;
    EXPECT_LE(bytes(option, "MAX"), 80) << option;
  }
  EXPECT_LE(bytes("explanation", "MAX"), 300);

  EXPECT_GT(db.number("SELECT COUNT(*) FROM questions WHERE explanation IS NULL"), 0);
  // An empty explanation is stored as '' and is a different case from NULL.
  EXPECT_GT(db.number("SELECT COUNT(*) FROM questions WHERE explanation = ''"), 0);
  EXPECT_GT(db.number("SELECT COUNT(*) FROM questions WHERE instr(question_text, char(10)) > 0"), 0);
  // Byte length above character length means the text holds at least one multi-byte character.
  EXPECT_GT(db.number("SELECT COUNT(*) FROM questions WHERE length(CAST(question_text AS BLOB)) >"
                      " length(question_text)"),
            0);
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM questions WHERE correct_option NOT IN ('A','B','C','D')"), 0);

  // Every text the commands read is valid UTF-8 and stored as TEXT.
  const auto all = db.rows(
      "SELECT question_text, option_a, option_b, option_c, option_d, coalesce(explanation, '') FROM questions"
      " UNION ALL SELECT subject_name, '', '', '', '', '' FROM subjects");
  for (const auto& row : all) {
    for (const auto& text : row) ASSERT_TRUE(valid_utf8(text)) << text;
  }
  // typeof reports the stored storage class, so a number stored as text or a text stored as a blob
  // would be counted here.
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM questions WHERE typeof(question_text) <> 'text'"
                      " OR typeof(exam_year) <> 'integer' OR typeof(subject_id) <> 'integer'"),
            0);
}

TEST_F(WrittenBank, CarriesTheDocumentedIndexes) {
  Db db(file());
  const std::tuple<const char*, const char*, const char*> expected[] = {
      {"idx_subjects_exam", "subjects", "exam_id"},
      {"idx_questions_subject_year", "questions", "subject_id,exam_year"},
      {"idx_questions_exam", "questions", "exam_id"},
  };
  for (const auto& [index, table, columns] : expected) {
    SCOPED_TRACE(index);
    const auto on = db.rows(std::string("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = '") +
                            index + "'");
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0][0], table);
    const auto cols = db.rows(std::string("SELECT group_concat(name) FROM (SELECT name FROM pragma_index_info('") +
                              index + "') ORDER BY seqno)");
    EXPECT_EQ(cols[0][0], columns);
  }
}

TEST_F(WrittenBank, SameSeedWritesTheSameFileByteForByte) {
  const fs::path again = dir_->path / "again.db";
  // A second run from the same seed must produce a file identical, byte for byte, to the suite's
  // file.
  ASSERT_TRUE(generate_bank(again.string(), full_bank_exams()).has_value());
  EXPECT_TRUE(file_bytes(again) == file_bytes(file()));
}

TEST(WriteBank, FailureLeavesNoFileBehind) {
  TempDir dir;
  // The "missing" directory does not exist, so creating the partial file fails. An empty directory
  // afterwards shows that nothing was left behind.
  const fs::path target = dir.path / "missing" / "bank.db";
  auto written = generate_bank(target.string(), small_bank_exams());
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("cannot create"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(WriteBank, ReplacesAnExistingFile) {
  TempDir dir;
  const fs::path target = dir.path / "bank.db";
  std::ofstream(target) << "not a database";
  ASSERT_TRUE(generate_bank(target.string(), small_bank_exams()).has_value());
  Db db(target);
  // Expected total of the small plan's questions: 400 + 200 + 150 + 80 = 830.
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM questions"), 400 + 200 + 150 + 80);
  EXPECT_FALSE(fs::exists(dir.path / "bank.db.partial"));
}

}  // namespace
}  // namespace vexlora::gen_bank
