/*
 * Tests how open_path and open_connection turn a path into a DbConnection, and how each failure
 * reads through display. A path is checked for valid UTF-8 and then for NUL bytes before the
 * engine sees it. Engine open failures carry the engine's own message, with the path appended only
 * when the file cannot be opened. An opened connection reports extended result codes, has no
 * connection mutex, waits out a busy timeout when another handle holds a lock, and closes its
 * handle when destroyed. Files are built with TempDir and make_bank, and the death test sets up
 * the engine in a child process.
 */
#include "db/connection.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "db/statement.hpp"
#include "db/statements.hpp"
#include "support/bank_fixture.hpp"
#include "support/bank_path.hpp"

namespace {

using namespace vexlora;
using namespace vexlora::db;

// Flattens an open result into one string so that successes and failures compare alike in
// EXPECT_EQ; "(opened)" matches no expected message, so an open that should have failed shows up
// in the failure output.
std::string error_text(const std::expected<DbConnection, DbError>& opened) {
  return opened ? std::string("(opened)") : display(opened.error());
}

TEST(OpenPath, RefusesPathsTheEngineCannotTake) {
  struct Case {
    std::string path;
    std::string text;
  };
  // The position is the index of the first NUL byte: "/tmp/\0x.db" has it at 5, and "/tmp/a\0b\0c"
  // has NULs at 6 and 8 but reports only 6. An invalid UTF-8 path is echoed in the message with
  // its invalid bytes replaced.
  const Case cases[] = {
      {std::string("/tmp/\0x.db", 10), "nul byte found in provided data at position: 5"},
      {std::string("\0", 1), "nul byte found in provided data at position: 0"},
      {std::string("/tmp/a\0b\0c", 10), "nul byte found in provided data at position: 6"},
      {"/tmp/\xFF" "bank.db", "Invalid path: /tmp/\xEF\xBF\xBD" "bank.db"},
      {"/tmp/\xED\xA0\x80.db", "Invalid path: /tmp/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.db"},
      // The UTF-8 check comes before the NUL check.
      {std::string("/tmp/\0\xC3", 7), "Invalid path: /tmp/" + std::string(1, '\0') + "\xEF\xBF\xBD"},
  };
  // PrintToString is used because the paths hold NUL and invalid bytes that would not print
  // readably as raw text.
  for (const auto& c : cases) EXPECT_EQ(error_text(open_path(c.path)), c.text) << testing::PrintToString(c.path);
}

TEST(OpenPath, MissingFolderFailsWithTheCannotOpenMessageAndThePath) {
  test::TempDir dir;
  const std::string path = dir.path + "/no such folder/bank.db";
  // This message is the engine's text followed by the path, and the check after it shows that
  // opening never creates a missing parent folder.
  EXPECT_EQ(error_text(open_path(path)), "unable to open database file: " + path);
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/no such folder"));
}

TEST(OpenPath, MissingFileIsCreatedEmptyAndTheFirstStatementFails) {
  test::TempDir dir;
  const std::string path = dir.path + "/bank.db";
  auto connection = open_path(path);
  ASSERT_TRUE(connection) << error_text(connection);
  ASSERT_TRUE(std::filesystem::exists(path));
  // The open creates the file but writes nothing to it, so it holds no tables and the prepare
  // below fails.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);

  // Whether the engine reports a position for a missing table depends on its version.
  sqlite3* probe = nullptr;
  // A scratch in-memory database prepares the same SQL to learn whether this engine reports an
  // error offset; sqlite3_error_offset returns -1 when it has none.
  sqlite3_open(":memory:", &probe);
  sqlite3_stmt* none = nullptr;
  sqlite3_prepare_v2(probe, sql::exams.data(), static_cast<int>(sql::exams.size()), &none, nullptr);
  const int offset = sqlite3_error_offset(probe);
  sqlite3_finalize(none);
  sqlite3_close(probe);
  // With an offset the message takes the SqlInputError form "... in <sql> at offset N"; without
  // one it is the bare engine message.
  const std::string expected =
      offset >= 0 ? "no such table: exams in " + std::string(sql::exams) + " at offset " + std::to_string(offset)
                  : "no such table: exams";

  auto statement = prepare(*connection, sql::exams);
  ASSERT_FALSE(statement);
  EXPECT_EQ(display(statement.error()), expected);
}

TEST(OpenPath, TurnsOnExtendedResultCodes) {
  test::TempDir dir;
  auto connection = open_path(dir.path + "/bank.db");
  ASSERT_TRUE(connection) << error_text(connection);
  // Plain result codes would give SQLITE_CONSTRAINT (19) for the duplicate;
  // SQLITE_CONSTRAINT_UNIQUE is 2067, that is 19 + (8 << 8), which is returned only when extended
  // codes are on.
  const int rc = sqlite3_exec(connection->handle, "CREATE TABLE t (x UNIQUE); INSERT INTO t VALUES (1), (1);",
                              nullptr, nullptr, nullptr);
  EXPECT_EQ(rc, SQLITE_CONSTRAINT_UNIQUE);
}

TEST(OpenPath, HasNoMutexOfItsOwn) {
  test::TempDir dir;
  auto connection = open_path(dir.path + "/bank.db");
  ASSERT_TRUE(connection) << error_text(connection);
  // sqlite3_db_mutex returns null when the connection was opened without its own mutex, so one
  // connection must not be used by two threads at once.
  EXPECT_EQ(sqlite3_db_mutex(connection->handle), nullptr);
}

TEST(OpenPath, OtherOpenFailuresGiveTheEnginesMessageAlone) {
  test::TempDir dir;
  const std::string file = "file:" + dir.path + "/bank.db";
  // For failures other than cannot-open, the text is the engine's message with no path appended.
  EXPECT_EQ(error_text(open_path(file + "?mode=bogus")), "no such access mode: bogus");
  EXPECT_EQ(error_text(open_path(file + "?vfs=nowhere")), "no such vfs: nowhere");
}

TEST(OpenPath, HonoursUriFileNames) {
  test::TempDir dir;
  const std::string path = dir.path + "/bank.db";
  ASSERT_TRUE(test::make_bank(path, "CREATE TABLE exams (exam_id, exam_name);"));
  // mode=ro takes effect only if the open accepts URI file names; sqlite3_db_readonly returning 1
  // confirms it did.
  auto connection = open_path("file:" + path + "?mode=ro");
  ASSERT_TRUE(connection) << error_text(connection);
  EXPECT_EQ(sqlite3_db_readonly(connection->handle, "main"), 1);
}

TEST(OpenConnection, OpensTheFileThatTheCellNames) {
  const std::string& path = test::use_temp_bank_path();
  ASSERT_TRUE(test::make_bank(path, "CREATE TABLE exams (exam_id, exam_name);"));
  auto connection = open_connection();
  ASSERT_TRUE(connection) << error_text(connection);
  // The engine reports the full file name, so both sides go through canonical paths to compare
  // equal even when the temp folder is reached through a symlink.
  EXPECT_EQ(std::filesystem::path(sqlite3_db_filename(connection->handle, "main")),
            std::filesystem::canonical(path));
}

TEST(DbConnection, ClosesItsHandleWhenDestroyed) {
  test::TempDir dir;
  const std::string path = dir.path + "/bank.db";
  ASSERT_TRUE(test::make_bank(path, "CREATE TABLE exams (exam_id, exam_name);"));
  {
    auto connection = open_path(path);
    ASSERT_TRUE(connection);
    // With exclusive locking mode and an open exclusive transaction, the lock is held until the
    // handle closes, which here happens only when the connection leaves the block.
    ASSERT_EQ(sqlite3_exec(connection->handle, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
  }
  // The exclusive lock went with the handle, so another connection gets in at once.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // Had the handle stayed open, this SELECT would fail as busy rather than return SQLITE_OK.
  EXPECT_EQ(sqlite3_exec(other, "SELECT * FROM exams", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
}

TEST(OpenPath, WaitsForALockThenReportsTheBusyDatabase) {
  test::TempDir dir;
  const std::string path = dir.path + "/bank.db";
  ASSERT_TRUE(test::make_bank(path, "CREATE TABLE exams (exam_id, exam_name);"));
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
            SQLITE_OK);

  // Opening succeeds while the lock is held because it does not read the file; the prepare must
  // read the schema, so the lock is first met there.
  auto connection = open_path(path);
  ASSERT_TRUE(connection) << error_text(connection);
  auto statement = prepare(*connection, sql::exams);  // waits out the busy timeout
  ASSERT_FALSE(statement);
  EXPECT_EQ(display(statement.error()), "database is locked");
  const auto* engine = std::get_if<EngineError>(&statement.error());
  ASSERT_NE(engine, nullptr);
  // Extended codes are on, so the code is masked to its low eight bits before comparing with the
  // primary SQLITE_BUSY.
  EXPECT_EQ(engine->code & 0xff, SQLITE_BUSY);
  sqlite3_close(holder);
}

TEST(OpenPath, WaitsForALockThatGoesAwayWithinTheBusyTimeout) {
  test::TempDir dir;
  const std::string path = dir.path + "/bank.db";
  ASSERT_TRUE(test::make_bank(path, "CREATE TABLE exams (exam_id, exam_name);"));
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  // A unique_ptr lets the helper thread close the holder with reset, and closes it even if an
  // assertion returns early.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> holder(raw, sqlite3_close);
  ASSERT_EQ(sqlite3_exec(holder.get(), "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);

  auto connection = open_path(path);
  ASSERT_TRUE(connection) << error_text(connection);
  // The lock goes while the prepare below waits; without a busy timeout the prepare would fail at once.
  std::thread release([&holder] {
    // The 300 ms sleep must be shorter than open_path's busy timeout, or the prepare gives up
    // before the lock goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.reset();
  });
  auto statement = prepare(*connection, sql::exams);
  // Joined before the check so the thread never touches holder after the test's locals are gone.
  release.join();
  EXPECT_TRUE(statement) << display(statement.error());
}

// In a fresh process, so that the engine is configured before anything initializes it.
TEST(OpenPathDeathTest, RefusesAnEngineThatRunsSingleThreaded) {
  // The threadsafe style runs the child as a fresh copy of the test binary, so nothing has
  // initialized the engine before the child configures it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The engine must be shut down before sqlite3_config accepts single-thread mode, and configured
  // before it is initialized again. The child exits with 2 if that setup is refused, with 0 only
  // when open_path refuses to open, and writes the error text to stderr, where it is matched
  // against the expected message.
  EXPECT_EXIT(
      {
        sqlite3_shutdown();
        if (sqlite3_config(SQLITE_CONFIG_SINGLETHREAD) != SQLITE_OK) std::_Exit(2);
        sqlite3_initialize();
        int status = 1;
        {
          test::TempDir dir;
          auto opened = open_path(dir.path + "/bank.db");
          std::fprintf(stderr, "%s\n", error_text(opened).c_str());
          status = opened ? 1 : 0;
        }
        std::fflush(stderr);
        std::_Exit(status);
      },
      testing::ExitedWithCode(0), "SQLite was compiled or configured for single-threaded use only");
}

}  // namespace
