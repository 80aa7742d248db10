// The six commands against small fixture banks, through the handler, replies compared byte for byte.

#include <sqlite3.h>
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "commands/question_bank_commands.hpp"
#include "db/statements.hpp"
#include "support/bank_fixture.hpp"
#include "support/bank_path.hpp"
#include "unit/commands/invoke_helper.hpp"

namespace {

using namespace vexlora;
using test::invoke;
using test::invoke_json;

// Two exams share the name WAEC; question 12 belongs by its subject to POSTUTME but names JAMB as its own
// exam; question 13 names an exam that does not exist; question 3 lacks option_d; subject 15 lacks a name.
constexpr std::string_view bank_rows = R"sql(
INSERT INTO exams VALUES (1, 'JAMB'), (2, 'WAEC'), (3, 'POSTUTME'), (4, 'WAEC'), (5, 'GCE');
INSERT INTO subjects VALUES
  (10, 'Physics', 1), (11, 'Biology', 1), (12, 'Mathematics', 2), (13, 'Agriculture', 4), (14, 'English', 3),
  (15, NULL, 1);
INSERT INTO questions VALUES
  (1, 'Q1', 'A1', 'B1', 'C1', 'D1', 'A', 'E1', 10, 2020, 1),
  (2, 'Q2', 'A2', 'B2', 'C2', 'D2', 'B', NULL, 10, 2020, 1),
  (3, 'Q3', 'A3', 'B3', 'C3', NULL, 'C', NULL, 10, 2020, 1),
  (4, 'Q4', 'A4', 'B4', 'C4', 'D4', 'D', 'E4', 10, 2019, 1),
  (5, 'Q5', 'A5', 'B5', 'C5', 'D5', 'A', NULL, 10, 0, 1),
  (6, 'Q6', 'A6', 'B6', 'C6', 'D6', 'B', NULL, 10, -1, 1),
  (7, 'Say "hi" \ ' || char(9) || char(1) || 'é' || char(10), '<b>', 'B', 'C', 'D', 'A', '/', 11, 2018, 1),
  (10, 'Q10', 'A', 'B', 'C', 'D', 'A', NULL, 12, 2021, 2),
  (11, 'Q11', 'A', 'B', 'C', 'D', 'B', NULL, 13, 2021, 4),
  (12, 'Q12', 'A', 'B', 'C', 'D', 'C', 'E12', 14, 2022, 1),
  (13, 'Q13', 'A', 'B', 'C', 'D', 'D', NULL, 12, 2021, 99);
)sql";

// The standard schema followed by the shared rows, run by make_bank as one script.
std::string standard_bank() { return std::string(test::standard_schema_sql) + std::string(bank_rows); }

struct CommandTest : testing::Test {
  // Every test uses the same path for the whole process; the first construction sets DB_PATH, so
  // the commands under test read this file.
  std::string bank = test::use_temp_bank_path();

  // A failing ASSERT here only returns from this helper, not from the calling test; the "fixture"
  // text shows which assertion failed.
  void write_bank(std::string_view sql) { ASSERT_TRUE(test::make_bank(bank, sql)) << "fixture"; }
  // Deletes the bank left by the previous test, so each test starts with no file unless it writes
  // one; a missing file is not an error.
  void SetUp() override { std::filesystem::remove(bank); }
};

// The question ids of a reply that holds a list of questions.
std::multiset<std::int64_t> question_ids(const std::string& body) {
  std::multiset<std::int64_t> ids;
  // parse and at() throw on a malformed reply or a missing id, which fails the test; the multiset
  // keeps duplicates, so a question sent twice shows up.
  for (const auto& q : nlohmann::json::parse(body)) ids.insert(q.at("question_id").get<std::int64_t>());
  return ids;
}

// Each case must be handled, answered exactly once and successfully, with exactly this text, so
// both row order and key order count.
TEST_F(CommandTest, EachCommandAnswersWithItsJsonText) {
  write_bank(standard_bank());
  struct Case {
    const char* name;
    const char* arguments;
    const char* body;
  };
  const Case cases[] = {
      {"get_exams", "{}",
       R"([{"exam_id":5,"exam_name":"GCE"},{"exam_id":1,"exam_name":"JAMB"},{"exam_id":3,"exam_name":"POSTUTME"},)"
       R"({"exam_id":2,"exam_name":"WAEC"},{"exam_id":4,"exam_name":"WAEC"}])"},
      // The nameless subject is skipped.
      {"get_subjects", R"({"examName":"JAMB"})",
       R"([{"subject_id":11,"subject_name":"Biology","exam_name":"JAMB"},)"
       R"({"subject_id":10,"subject_name":"Physics","exam_name":"JAMB"}])"},
      // Two exams of one name: their subjects sorted together.
      {"get_subjects", R"({"examName":"WAEC","extra":1})",
       R"([{"subject_id":13,"subject_name":"Agriculture","exam_name":"WAEC"},)"
       R"({"subject_id":12,"subject_name":"Mathematics","exam_name":"WAEC"}])"},
      {"get_subjects", R"({"examName":""})", "[]"},
      {"get_subjects", R"({"examName":"jamb"})", "[]"},
      {"get_subjects", R"({"examName":"JAMB "})", "[]"},
      {"get_years", R"({"subjectId":10})", "[2020,2019]"},
      {"get_years", R"({"subjectId":12})", "[2021]"},
      {"get_years", R"({"subjectId":999})", "[]"},
      {"get_years", R"({"subjectId":-9223372036854775808})", "[]"},
      {"get_years", R"({"subjectId":9223372036854775807})", "[]"},
      // Question 3 (no option_d) is skipped; a missing explanation is null.
      {"get_questions", R"({"subjectId":10,"examYear":2020})",
       R"([{"question_id":1,"question_text":"Q1","option_a":"A1","option_b":"B1","option_c":"C1","option_d":"D1",)"
       R"("correct_option":"A","explanation":"E1"},)"
       R"({"question_id":2,"question_text":"Q2","option_a":"A2","option_b":"B2","option_c":"C2","option_d":"D2",)"
       R"("correct_option":"B","explanation":null}])"},
      // Years of 0 and below match only themselves.
      {"get_questions", R"({"subjectId":10,"examYear":0})",
       R"([{"question_id":5,"question_text":"Q5","option_a":"A5","option_b":"B5","option_c":"C5","option_d":"D5",)"
       R"("correct_option":"A","explanation":null}])"},
      {"get_questions", R"({"examYear":-1,"subjectId":10})",
       R"([{"question_id":6,"question_text":"Q6","option_a":"A6","option_b":"B6","option_c":"C6","option_d":"D6",)"
       R"("correct_option":"B","explanation":null}])"},
      {"get_questions", R"({"subjectId":999,"examYear":2020})", "[]"},
      {"get_questions", R"({"subjectId":11,"examYear":2018})",
       "[{\"question_id\":7,\"question_text\":\"Say \\\"hi\\\" \\\\ \\t\\u0001\xC3\xA9\\n\",\"option_a\":\"<b>\","
       "\"option_b\":\"B\",\"option_c\":\"C\",\"option_d\":\"D\",\"correct_option\":\"A\",\"explanation\":\"/\"}]"},
      {"get_random_questions", R"({"examName":"JAMB","count":0})", "[]"},
      {"get_random_questions", R"({"examName":"GCE","count":-1})", "[]"},
      {"get_random_questions", R"({"examName":"nobody","count":40})", "[]"},
      // Picked by the exam of the question's subject, not by the question's own exam_id.
      {"get_random_questions", R"({"examName":"POSTUTME","count":40})",
       R"([{"question_id":12,"question_text":"Q12","option_a":"A","option_b":"B","option_c":"C","option_d":"D",)"
       R"("correct_option":"C","explanation":"E12"}])"},
      // Counted by the question's own exam_id: question 13 is in the total only, the two WAECs share an item,
      // POSTUTME and GCE have none.
      {"db_stats", "{}", R"({"breakdown":[{"count":8,"exam":"JAMB"},{"count":2,"exam":"WAEC"}],"total":11})"},
  };
  // SCOPED_TRACE tags every failure in this loop with the command and its arguments.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
    auto answer = invoke_json(c.name, c.arguments);
    EXPECT_TRUE(answer.handled);
    EXPECT_EQ(answer.replies, 1);
    EXPECT_TRUE(answer.reply.ok);
    EXPECT_EQ(answer.reply.body, c.body);
  }
}

TEST_F(CommandTest, RandomQuestionsComeFromTheExamWithAYearAboveZeroUpToTheCount) {
  write_bank(standard_bank());
  // JAMB's subjects are 10, 11 and 15, which hold questions 1 to 7. Question 12 carries exam_id 1
  // but belongs to subject 14, which is POSTUTME's, so it is not here.
  const std::multiset<std::int64_t> jamb{1, 2, 4, 7};  // 3 is unreadable, 5 and 6 have no year
  // A negative count returns the whole set, and so does 100, which is above the four readable
  // rows; count 0 gave an empty list in the cases above.
  auto all = invoke_json("get_random_questions", R"({"examName":"JAMB","count":-1})");
  ASSERT_TRUE(all.reply.ok) << all.reply.body;
  EXPECT_EQ(question_ids(all.reply.body), jamb);
  auto more = invoke_json("get_random_questions", R"({"examName":"JAMB","count":100})");
  EXPECT_EQ(question_ids(more.reply.body), jamb);
  // WAEC names exams 2 and 4. Subject 12 holds questions 10 and 13 and subject 13 holds question
  // 11. Question 13 is picked although its own exam_id of 99 matches no exam.
  auto shared = invoke_json("get_random_questions", R"({"examName":"WAEC","count":-5})");
  EXPECT_EQ(question_ids(shared.reply.body), (std::multiset<std::int64_t>{10, 11, 13}));

  // Every WAEC question is readable, so the limit alone decides how many come back.
  const std::multiset<std::int64_t> waec{10, 11, 13};
  auto two = invoke_json("get_random_questions", R"({"examName":"WAEC","count":2})");
  ASSERT_TRUE(two.reply.ok) << two.reply.body;
  const auto ids = question_ids(two.reply.body);
  EXPECT_EQ(ids.size(), 2u);
  // The set drops repeats, so a size of 2 means the two ids differ.
  EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), 2u) << "no question twice";
  // std::includes needs both ranges sorted, which multiset and set iteration provide.
  EXPECT_TRUE(std::includes(waec.begin(), waec.end(), ids.begin(), ids.end()));

  // The limit counts rows before unreadable ones are left out: at most, not exactly, the count.
  for (int i = 0; i < 20; ++i) {
    // Picks are random, so the check is repeated. Only question 3 among JAMB's candidate rows is
    // unreadable, so of two picked rows at least one survives.
    const auto some = question_ids(invoke_json("get_random_questions", R"({"examName":"JAMB","count":2})").reply.body);
    EXPECT_GE(some.size(), 1u);
    EXPECT_LE(some.size(), 2u);
    EXPECT_TRUE(std::includes(jamb.begin(), jamb.end(), some.begin(), some.end()));
  }
}

TEST_F(CommandTest, AnEmptyBankAnswersEmptyResults) {
  // Schema with no rows: db_stats reports an empty breakdown and a total of 0 instead of failing.
  write_bank(test::standard_schema_sql);
  struct Case {
    const char* name;
    const char* arguments;
    const char* body;
  };
  const Case cases[] = {
      {"get_exams", "{}", "[]"},
      {"get_subjects", R"({"examName":"JAMB"})", "[]"},
      {"get_years", R"({"subjectId":1})", "[]"},
      {"get_questions", R"({"subjectId":1,"examYear":2020})", "[]"},
      {"get_random_questions", R"({"examName":"JAMB","count":40})", "[]"},
      {"db_stats", "{}", R"({"breakdown":[],"total":0})"},
  };
  for (const auto& c : cases) {
    auto answer = invoke_json(c.name, c.arguments);
    EXPECT_EQ(answer.replies, 1) << c.name;
    EXPECT_TRUE(answer.reply.ok) << c.name;
    EXPECT_EQ(answer.reply.body, c.body) << c.name;
  }
}

TEST_F(CommandTest, CommandsWithoutArgumentsTakeAnyPayload) {
  write_bank(standard_bank());
  const std::string exams = invoke_json("get_exams", "{}").reply.body;
  const std::string stats = invoke_json("db_stats", "{}").reply.body;
  // An array, JSON null, a string and a byte payload must each get the same body as {} for the two
  // commands that take no arguments.
  const shell::Payload payloads[] = {nlohmann::json::parse("[1,2]"), nlohmann::json(), nlohmann::json("x"),
                                     shell::BytesPayload{{std::byte{1}}}};
  for (const auto& payload : payloads) {
    auto a = invoke("get_exams", payload);
    EXPECT_TRUE(a.handled && a.reply.ok);
    EXPECT_EQ(a.reply.body, exams);
    auto b = invoke("db_stats", payload);
    EXPECT_TRUE(b.handled && b.reply.ok);
    EXPECT_EQ(b.reply.body, stats);
  }
}

TEST_F(CommandTest, RowsWithWrongTypesAreLeftOutOfTheReply) {
  // The loose schema keeps each value's storage class, so an id '2' stays text, 3.0 stays real,
  // and the name of exam 4 is text cast from a raw byte.
  write_bank(std::string(test::loose_schema_sql) + R"sql(
    INSERT INTO exams VALUES (1, 'JAMB'), ('2', 'Text id'), (3.0, 'Real id'), (4, CAST(x'FF' AS TEXT)), (5, 'WAEC');
    INSERT INTO subjects VALUES (10, 'Physics', 1);
    INSERT INTO questions VALUES
      (1, 'Q1', 'A', 'B', 'C', 'D', 'A', 42, 10, 2020, 1),
      ('2', 'Q2', 'A', 'B', 'C', 'D', 'A', NULL, 10, 2020, 1),
      (3, 'Q3', 'A', 'B', 'C', 'D', 'A', NULL, 10, 2020, 1),
      (4, 'Q4', 'A', 'B', 'C', 'D', 'A', NULL, 10, 2019.0, 1),
      (5, 'Q5', 'A', 'B', 'C', 'D', 'A', NULL, 10, '2018', 1);
  )sql");
  // Exams 2, 3 and 4 are left out, and the rows that remain are still sorted by name.
  EXPECT_EQ(invoke_json("get_exams", "{}").reply.body,
            R"([{"exam_id":1,"exam_name":"JAMB"},{"exam_id":5,"exam_name":"WAEC"}])");
  // Question 1 is dropped because its explanation is the integer 42, and question 2 because its id
  // is text; question 3 is the only 2020 row left.
  EXPECT_EQ(invoke_json("get_questions", R"({"subjectId":10,"examYear":2020})").reply.body,
            R"([{"question_id":3,"question_text":"Q3","option_a":"A","option_b":"B","option_c":"C","option_d":"D",)"
            R"("correct_option":"A","explanation":null}])");
  // Neither the real 2019.0 nor the text '2018' appears among the years.
  EXPECT_EQ(invoke_json("get_years", R"({"subjectId":10})").reply.body, "[2020]");
}

// What the engine says when `sql` meets a missing table, in the form this library version reports it.
std::string missing_table(std::string_view sql, std::string_view table) {
  // Prepares `sql` against an empty in-memory database, so the prepare fails on the missing table;
  // sqlite3_error_offset gives the byte position of the error, or -1 when the library reports
  // none.
  sqlite3* probe = nullptr;
  sqlite3_open(":memory:", &probe);
  sqlite3_stmt* none = nullptr;
  sqlite3_prepare_v2(probe, sql.data(), static_cast<int>(sql.size()), &none, nullptr);
  const int offset = sqlite3_error_offset(probe);
  sqlite3_finalize(none);
  sqlite3_close(probe);
  std::string text = "no such table: " + std::string(table);
  if (offset >= 0) text += " in " + std::string(sql) + " at offset " + std::to_string(offset);
  return text;
}

// Each case needs one failed reply whose body is the engine's message as a JSON string, and
// afterwards a zero-byte file at the path: opening the bank created it and nothing was written.
TEST_F(CommandTest, AMissingBankIsCreatedEmptyAndEveryCommandFailsWithTheEnginesMessage) {
  struct Case {
    const char* name;
    const char* arguments;
    std::string message;
  };
  const Case cases[] = {
      {"get_exams", "{}", missing_table(db::sql::exams, "exams")},
      {"get_subjects", R"({"examName":"JAMB"})", missing_table(db::sql::subjects, "subjects")},
      {"get_years", R"({"subjectId":1})", missing_table(db::sql::years, "questions")},
      {"get_questions", R"({"subjectId":1,"examYear":1})", missing_table(db::sql::questions, "questions")},
      {"get_random_questions", R"({"examName":"JAMB","count":1})",
       missing_table(db::sql::random_questions, "questions")},
      {"db_stats", "{}", missing_table(db::sql::count, "questions")},
  };
  for (const auto& c : cases) {
    // Removed before every case, because the previous command has just created an empty file here.
    std::filesystem::remove(bank);
    auto answer = invoke_json(c.name, c.arguments);
    EXPECT_EQ(answer.replies, 1) << c.name;
    EXPECT_FALSE(answer.reply.ok) << c.name;
    EXPECT_EQ(answer.reply.body, "\"" + c.message + "\"") << c.name;
    ASSERT_TRUE(std::filesystem::exists(bank)) << c.name;
    EXPECT_EQ(std::filesystem::file_size(bank), 0u) << c.name;
  }
}

TEST_F(CommandTest, StatisticsFailWhenTheBreakdownCannotBePrepared) {
  // Only questions exists, so the total can be counted but the breakdown query, which needs exams,
  // cannot be prepared; that failure is the reply.
  write_bank("CREATE TABLE questions (question_id, exam_id); INSERT INTO questions VALUES (1, 1);");
  auto answer = invoke_json("db_stats", "{}");
  EXPECT_FALSE(answer.reply.ok);
  EXPECT_EQ(answer.reply.body, "\"" + missing_table(db::sql::breakdown, "exams") + "\"");
}

TEST_F(CommandTest, AFailureIsSentAsAJsonString) {
  // The second column is named exam"name (the doubled quote stands for one quote inside the
  // identifier), so exam_name does not exist.
  write_bank("CREATE TABLE exams (exam_id, \"exam\"\"name\");");
  auto answer = invoke_json("get_exams", "{}");
  EXPECT_FALSE(answer.reply.ok);
  // Offset 16 is where exam_name starts: "SELECT exam_id, " is 16 characters long.
  EXPECT_EQ(answer.reply.body,
            R"("no such column: exam_name in SELECT exam_id, exam_name FROM exams ORDER BY exam_name at offset 16")");
}

TEST_F(CommandTest, AnExamNameTooLongToBindFailsWithCode18) {
  write_bank(standard_bank());
  // 2147483647 bytes are mapped read-only and anonymous with MAP_NORESERVE, so the string costs no
  // real memory and reads as zeros.
  const std::size_t size = 2147483647;
  void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(base, MAP_FAILED);
  const std::string_view huge(static_cast<const char*>(base), size);
  // Called directly rather than through the handler, so the error text is checked without the JSON
  // wrapping.
  auto subjects = get_subjects(huge);
  auto questions = get_random_questions(huge, 1);
  // Unmapped before any ASSERT can return early, so the mapping is released whatever the outcome.
  munmap(base, size);
  ASSERT_FALSE(subjects);
  // Binding the name must fail with the engine's size-limit error, which reports code 18.
  EXPECT_EQ(subjects.error(), "Error code 18: String or BLOB exceeds size limit");
  ASSERT_FALSE(questions);
  EXPECT_EQ(questions.error(), "Error code 18: String or BLOB exceeds size limit");
}

// How many descriptors of this process are open on the file at `path`.
int descriptors_on(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // canonical resolves links so the path compares equal to what /proc/self/fd entries point to; a
  // file that does not exist counts as 0.
  const fs::path target = fs::canonical(path, ec);
  if (ec) return 0;
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code link_error;
    // A link that cannot be read is skipped rather than compared.
    if (fs::read_symlink(entry.path(), link_error) == target && !link_error) ++count;
  }
  return count;
}

// The responder runs while the reply goes out, so counting descriptors inside it shows whether the
// bank is still open at that moment; both successful and failing calls must show 0.
TEST_F(CommandTest, TheBankIsClosedWhenTheReplyGoesOut) {
  struct Case {
    const char* name;
    const char* arguments;
    bool ok;
  };
  const Case cases[] = {
      {"get_exams", "{}", true},
      {"get_subjects", R"({"examName":"JAMB"})", true},
      {"get_years", R"({"subjectId":10})", true},
      {"get_questions", R"({"subjectId":10,"examYear":2020})", true},
      {"get_random_questions", R"({"examName":"JAMB","count":40})", true},
      {"db_stats", "{}", true},
      // Failing at the first statement, and (statistics) at the second after the first one ran.
      {"get_exams", "{}", false},
      {"get_questions", R"({"subjectId":10,"examYear":2020})", false},
      {"db_stats", "{}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.ok ? " answered" : " refused"));
    // A failing bank holds only questions: get_exams and get_questions fail at their first
    // statement, and db_stats fails at the breakdown after the count has run.
    if (c.ok)
      write_bank(standard_bank());
    else
      write_bank("CREATE TABLE questions (question_id, exam_id); INSERT INTO questions VALUES (1, 1);");
    int open_at_reply = -1;
    shell::Reply reply;
    shell::CommandCall call;
    call.name = c.name;
    call.payload = nlohmann::json::parse(c.arguments);
    call.responder = shell::Responder([&](shell::Reply r) {
      open_at_reply = descriptors_on(bank);
      reply = std::move(r);
    });
    // The handler must claim the call; reply and open_at_reply are filled only if the responder
    // ran.
    ASSERT_TRUE(handle_invoke(std::move(call)));
    EXPECT_EQ(reply.ok, c.ok) << reply.body;
    EXPECT_EQ(open_at_reply, 0);
  }
}

TEST_F(CommandTest, BodiesCloseTheirConnectionBeforeReturning) {
  write_bank(standard_bank());
  // The command functions are called directly, without the handler's reply path.
  ASSERT_TRUE(get_exams());
  ASSERT_TRUE(db_stats());
  ASSERT_TRUE(get_questions(10, 2020));
  // No connection of ours is left holding the file: an exclusive lock is granted at once.
  sqlite3* other = nullptr;
  // With no busy timeout set, this exclusive lock succeeds at once only if the three calls above
  // left no transaction or lock open.
  ASSERT_EQ(sqlite3_open(bank.c_str(), &other), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
}

}  // namespace
