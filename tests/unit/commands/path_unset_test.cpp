// A process whose DB_PATH cell was never set: database work is a fatal stop, argument errors are not.

#include <gtest/gtest.h>

#include "db/connection.hpp"
#include "db/db_path.hpp"
#include "shell/fatal_stop.hpp"
#include "unit/commands/invoke_helper.hpp"

namespace {

using namespace vexlora;

// This binary never sets DB_PATH, which is checked first. Opening a connection must throw
// FatalStop after writing a report that ends with "DB path not set" to stderr.
TEST(WithoutDbPath, OpeningAConnectionIsAFatalStop) {
  ASSERT_FALSE(db_path::get().has_value());
  testing::internal::CaptureStderr();
  EXPECT_THROW((void)db::open_connection(), shell::FatalStop);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(report.ends_with(":\nDB path not set\n")) << report;
}

// Both no-argument commands must throw before their responder runs, so replies stays 0. get_years
// with {} lacks subjectId and still gets exactly one rejection reply with no fatal stop, because
// the missing key is reported before any database work.
TEST(WithoutDbPath, ACommandStopsBeforeAnsweringAndBadArgumentsStillGetTheirRejection) {
  ASSERT_FALSE(db_path::get().has_value());
  for (const char* name : {"get_exams", "db_stats"}) {
    int replies = 0;
    shell::CommandCall call;
    call.name = name;
    call.payload = nlohmann::json::object();
    call.responder = shell::Responder([&replies](shell::Reply) { ++replies; });
    testing::internal::CaptureStderr();
    EXPECT_THROW((void)handle_invoke(std::move(call)), shell::FatalStop) << name;
    EXPECT_TRUE(testing::internal::GetCapturedStderr().ends_with("\nDB path not set\n")) << name;
    EXPECT_EQ(replies, 0) << name;
  }
  auto rejected = test::invoke_json("get_years", "{}");
  EXPECT_EQ(rejected.replies, 1);
  EXPECT_EQ(rejected.reply.body,
            R"("invalid args `subjectId` for command `get_years`: command get_years missing required key subjectId")");
}

}  // namespace
