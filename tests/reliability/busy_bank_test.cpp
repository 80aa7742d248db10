// A bank that another process holds under an exclusive lock: a command waits out the busy timeout and is
// refused with the engine's busy message; once the lock goes, the next call is answered normally.

#include <gtest/gtest.h>

#include <filesystem>

#include "reliability/bank_call.hpp"
#include "reliability/file_snapshot.hpp"
#include "reliability/lock_holder.hpp"
#include "support/bank_fixture.hpp"
#include "support/bank_path.hpp"

namespace {

using namespace vexlora;

constexpr std::string_view rows = R"sql(
INSERT INTO exams VALUES (1, 'JAMB');
INSERT INTO questions VALUES (1, 'Q1', 'A', 'B', 'C', 'D', 'A', NULL, 10, 2020, 1);
)sql";

// Two waits of the full busy timeout in all: one list command and the statistics.
TEST(BusyBank, CommandsWaitForTheLockThenReportItAndTheNextCallAfterItIsAnswered) {
  const std::string& bank = test::use_temp_bank_path();
  ASSERT_TRUE(test::make_bank(bank, std::string(test::standard_schema_sql) + std::string(rows)));
  const test::FileSnapshot before = test::snapshot(bank);

  auto holder = test::hold_exclusive_lock(bank);
  ASSERT_TRUE(holder) << holder.error();

  // A new connection reads the schema at its first prepare, and that read meets the lock.
  const test::CallAnswer exams = test::call_command("get_exams", "{}");
  EXPECT_EQ(exams.replies, 1);
  EXPECT_FALSE(exams.ok);
  EXPECT_EQ(exams.body, test::failure_body("database is locked"));

  const test::CallAnswer stats = test::call_command("db_stats", "{}");
  EXPECT_EQ(stats.replies, 1);
  EXPECT_FALSE(stats.ok);
  EXPECT_EQ(stats.body, test::failure_body("database is locked"));

  // Argument rejections come before any database work, so the lock does not hold them up.
  const test::CallAnswer bad = test::call_command("get_years", "{}");
  EXPECT_EQ(bad.body, test::failure_body("invalid args `subjectId` for command `get_years`: command get_years "
                                         "missing required key subjectId"));

  EXPECT_EQ(holder->release(), 0) << "the lock holder did not hold and release cleanly";

  const test::CallAnswer after = test::call_command("db_stats", "{}");
  EXPECT_TRUE(after.ok);
  EXPECT_EQ(after.body, R"({"breakdown":[{"count":1,"exam":"JAMB"}],"total":1})");
  EXPECT_TRUE(test::snapshot(bank) == before) << "the bank changed";
}

}  // namespace
