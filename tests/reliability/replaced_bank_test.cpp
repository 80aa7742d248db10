// The bank file changes on disk between calls. Nothing is kept from one call to the next, so each call
// answers from what is at the path when it runs, and none of the files it met is changed by it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "reliability/bank_call.hpp"
#include "reliability/file_snapshot.hpp"
#include "support/bank_fixture.hpp"
#include "support/bank_path.hpp"

namespace {

using namespace vexlora;

std::string bank_with_exam(std::string_view name) {
  return std::string(test::standard_schema_sql) + "INSERT INTO exams VALUES (1, '" + std::string(name) + "');";
}

std::string exams_of(std::string_view name) {
  return R"([{"exam_id":1,"exam_name":")" + std::string(name) + R"("}])";
}

struct ReplacedBankTest : testing::Test {
  std::string bank = test::use_temp_bank_path();
  std::string spare = bank + ".new";

  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  void clear() {
    std::error_code ignored;
    std::filesystem::remove_all(bank, ignored);
    std::filesystem::remove_all(spare, ignored);
  }

  // Builds the next bank beside the old one and renames it over it, as an installer would.
  void rename_in(std::string_view exam) {
    ASSERT_TRUE(test::make_bank(spare, bank_with_exam(exam)));
    ASSERT_EQ(std::rename(spare.c_str(), bank.c_str()), 0);
  }

  // One call, and the bank exactly as it was before it.
  test::CallAnswer call_unchanged(std::string_view name) {
    const test::FileSnapshot before = test::snapshot(bank);
    test::CallAnswer answer = test::call_command(name, "{}");
    EXPECT_EQ(answer.replies, 1);
    EXPECT_TRUE(test::snapshot(bank) == before) << "the bank changed during " << name;
    return answer;
  }
};

TEST_F(ReplacedBankTest, EachCallReadsTheFileThatIsThereWhenItRuns) {
  ASSERT_TRUE(test::make_bank(bank, bank_with_exam("FIRST")));
  EXPECT_EQ(call_unchanged("get_exams").body, exams_of("FIRST"));

  rename_in("SECOND");
  EXPECT_EQ(call_unchanged("get_exams").body, exams_of("SECOND"));

  // Overwritten in place by something that is no database.
  {
    std::ofstream out(bank, std::ios::binary | std::ios::trunc);
    out << "this is not a question bank, only text that took its place";
  }
  const test::CallAnswer garbage = call_unchanged("get_exams");
  EXPECT_FALSE(garbage.ok);
  EXPECT_EQ(garbage.body, test::failure_body("file is not a database"));

  rename_in("THIRD");
  EXPECT_EQ(call_unchanged("get_exams").body, exams_of("THIRD"));
  EXPECT_EQ(call_unchanged("db_stats").body, R"({"breakdown":[],"total":0})");

  // A folder in the file's place, then a bank again.
  std::filesystem::remove(bank);
  ASSERT_TRUE(std::filesystem::create_directory(bank));
  const test::CallAnswer folder = call_unchanged("get_exams");
  EXPECT_EQ(folder.body, test::failure_body("unable to open database file: " + bank));
  std::filesystem::remove(bank);

  rename_in("FOURTH");
  EXPECT_EQ(call_unchanged("get_exams").body, exams_of("FOURTH"));
}

}  // namespace
