// The command protocol: names, argument keys and types, rejection texts. No case here may touch the bank.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/bank_path.hpp"
#include "unit/commands/invoke_helper.hpp"

namespace {

using namespace vexlora;
using test::invoke;
using test::invoke_json;

// Each test starts with no file at the temporary bank path and must end with none there either, so
// any case that reached the database fails in TearDown.
struct ProtocolTest : testing::Test {
  // SetUp and TearDown both act on this one path string, which comes from
  // test::use_temp_bank_path.
  std::string bank = test::use_temp_bank_path();
  // Removing the file first means a file left by an earlier run cannot fail this test.
  // std::filesystem::remove returns false without an error when the file does not exist.
  void SetUp() override { std::filesystem::remove(bank); }
  // Opening the bank would have created the file.
  void TearDown() override { EXPECT_FALSE(std::filesystem::exists(bank)) << "a connection was opened"; }
};

// Each name differs from a real command by case, a surrounding space, one letter, a separator, or
// is empty or plugin-style. Every one must come back with handled false and no reply at all,
// rather than an error reply.
TEST_F(ProtocolTest, NamesOtherThanTheSixAreLeftUnanswered) {
  const char* names[] = {"GET_EXAMS", " get_exams", "get_exams ", "get_exam", "get_examss", "Get_Subjects",
                         "",          "db-stats",   "dbstats",    "plugin:dialog|message"};
  for (const char* name : names) {
    // The same full argument object goes with every name, so it carries every key the reading
    // commands need. A miss can then only come from the name.
    auto answer = invoke_json(name, R"({"examName":"JAMB","subjectId":1,"examYear":2020,"count":1})");
    // The quotes streamed around the name make a leading or trailing space visible in the failure
    // message.
    EXPECT_FALSE(answer.handled) << '"' << name << '"';
    EXPECT_EQ(answer.replies, 0) << '"' << name << '"';
  }
  // std::string("db_stats\0", 9) keeps the NUL as a ninth character. A lookup that compared the
  // name as a C string would see db_stats, so this requires the full length to be compared.
  auto with_nul = invoke(std::string("db_stats\0", 9), nlohmann::json::object());
  EXPECT_FALSE(with_nul.handled);
  EXPECT_EQ(with_nul.replies, 0);
}

// Every case must be handled, with exactly one reply, marked not ok, whose body is the exact
// rejection. TearDown then shows that no bank file was created, so the arguments were checked
// before any connection was opened.
TEST_F(ProtocolTest, BadArgumentsAreRejectedWithTheirTextBeforeAnyDatabaseWork) {
  // A table of one command, the JSON text of its arguments, and the rejection it must produce.
  struct Case {
    const char* name;
    // As the expected texts show, big numbers are typed while the JSON is read.
    // 9223372036854775808 (2^63, one past the i64 maximum) still arrives as an integer and gets
    // "invalid value". 18446744073709551616 (2^64, past u64) arrives as a floating point value and
    // is reported as 1.8446744073709552e+19.
    const char* arguments;  // JSON text
    // The body is compared as JSON text, so it keeps its surrounding quotes, and the quotes and
    // backslashes inside it are escaped once more.
    const char* body;       // the rejection, as the JSON string sent
  };
  // The cases fix the checking order. Keys are looked up case-sensitively. A payload that is no
  // object counts as missing every key. Keys are checked in a fixed order, and only the first bad
  // key is reported: get_questions reports subjectId even when examYear is also wrong or absent.
  // Whole-valued floats such as 1.0 or 12e0 are refused as floating point, not taken as integers.
  const Case cases[] = {
      // Missing keys, also when the payload is no object or the key differs in case.
      {"get_years", "{}",
       R"("invalid args `subjectId` for command `get_years`: command get_years missing required key subjectId")"},
      {"get_years", R"({"subjectid":1,"SubjectId":2})",
       R"("invalid args `subjectId` for command `get_years`: command get_years missing required key subjectId")"},
      {"get_subjects", R"({"examname":"JAMB"})",
       R"("invalid args `examName` for command `get_subjects`: command get_subjects missing required key examName")"},
      {"get_subjects", R"(["JAMB"])",
       R"("invalid args `examName` for command `get_subjects`: command get_subjects missing required key examName")"},
      {"get_subjects", R"("JAMB")",
       R"("invalid args `examName` for command `get_subjects`: command get_subjects missing required key examName")"},
      {"get_subjects", "null",
       R"("invalid args `examName` for command `get_subjects`: command get_subjects missing required key examName")"},
      {"get_questions", "{}",
       R"("invalid args `subjectId` for command `get_questions`: command get_questions missing required key subjectId")"},
      {"get_questions", R"({"examYear":"x"})",
       R"("invalid args `subjectId` for command `get_questions`: command get_questions missing required key subjectId")"},
      {"get_questions", R"({"subjectId":"x","examYear":"y"})",
       R"("invalid args `subjectId` for command `get_questions`: invalid type: string \"x\", expected i64")"},
      {"get_questions", R"({"subjectId":1})",
       R"("invalid args `examYear` for command `get_questions`: command get_questions missing required key examYear")"},
      {"get_questions", R"({"subjectId":1,"examYear":null})",
       R"("invalid args `examYear` for command `get_questions`: invalid type: null, expected i64")"},
      {"get_random_questions", R"({"count":5})",
       R"("invalid args `examName` for command `get_random_questions`: command get_random_questions missing required key examName")"},
      {"get_random_questions", R"({"examName":"JAMB"})",
       R"("invalid args `count` for command `get_random_questions`: command get_random_questions missing required key count")"},
      {"get_random_questions", R"({"examName":"JAMB","count":"40"})",
       R"("invalid args `count` for command `get_random_questions`: invalid type: string \"40\", expected i64")"},

      // What a text argument finds instead of a string.
      {"get_subjects", R"({"examName":null})",
       R"("invalid args `examName` for command `get_subjects`: invalid type: null, expected a string")"},
      {"get_subjects", R"({"examName":true})",
       R"("invalid args `examName` for command `get_subjects`: invalid type: boolean `true`, expected a string")"},
      {"get_subjects", R"({"examName":false})",
       R"("invalid args `examName` for command `get_subjects`: invalid type: boolean `false`, expected a string")"},
      {"get_subjects", R"({"examName":12})",
       R"("invalid args `examName` for command `get_subjects`: invalid type: integer `12`, expected a string")"},
      {"get_subjects", R"({"examName":-5})",
       R"("invalid args `examName` for command `get_subjects`: invalid type: integer `-5`, expected a string")"},
      {"get_subjects", R"({"examName":18446744073709551615})",
       R"("invalid args `examName` for command `get_subjects`: invalid type: integer `18446744073709551615`, expected a string")"},
      {"get_subjects", R"({"examName":12.5})",
       R"("invalid args `examName` for command `get_subjects`: invalid type: floating point `12.5`, expected a string")"},
      {"get_subjects", R"({"examName":["JAMB"]})",
       R"("invalid args `examName` for command `get_subjects`: invalid type: sequence, expected a string")"},
      {"get_subjects", R"({"examName":{"name":"JAMB"}})",
       R"("invalid args `examName` for command `get_subjects`: invalid type: map, expected a string")"},
      {"get_random_questions", R"({"examName":1,"count":"x"})",
       R"("invalid args `examName` for command `get_random_questions`: invalid type: integer `1`, expected a string")"},

      // What an integer argument finds instead of an i64.
      {"get_years", R"({"subjectId":"12"})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: string \"12\", expected i64")"},
      {"get_years", R"({"subjectId":"say \"x\"\\\n\u0001é"})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: string \"say \\\"x\\\"\\\\\\n\\u0001é\", expected i64")"},
      {"get_years", R"({"subjectId":12.5})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: floating point `12.5`, expected i64")"},
      {"get_years", R"({"subjectId":1.0})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: floating point `1.0`, expected i64")"},
      {"get_years", R"({"subjectId":12e0})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: floating point `12.0`, expected i64")"},
      {"get_years", R"({"subjectId":0.1})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: floating point `0.1`, expected i64")"},
      {"get_years", R"({"subjectId":-0.0})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: floating point `-0.0`, expected i64")"},
      {"get_years", R"({"subjectId":1e300})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: floating point `1e+300`, expected i64")"},
      {"get_years", R"({"subjectId":1e21})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: floating point `1e+21`, expected i64")"},
      {"get_years", R"({"subjectId":true})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: boolean `true`, expected i64")"},
      {"get_years", R"({"subjectId":[12]})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: sequence, expected i64")"},
      {"get_years", R"({"subjectId":{}})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: map, expected i64")"},

      // The 64-bit boundaries.
      {"get_years", R"({"subjectId":9223372036854775808})",
       R"("invalid args `subjectId` for command `get_years`: invalid value: integer `9223372036854775808`, expected i64")"},
      {"get_random_questions", R"({"examName":"JAMB","count":18446744073709551615})",
       R"("invalid args `count` for command `get_random_questions`: invalid value: integer `18446744073709551615`, expected i64")"},
      {"get_years", R"({"subjectId":18446744073709551616})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: floating point `1.8446744073709552e+19`, expected i64")"},
      {"get_years", R"({"subjectId":-9223372036854775809})",
       R"("invalid args `subjectId` for command `get_years`: invalid type: floating point `-9.223372036854776e+18`, expected i64")"},
  };
  // Each case is sent on its own through invoke_json. The fixture's TearDown runs only once, after
  // all cases.
  for (const auto& c : cases) {
    auto answer = invoke_json(c.name, c.arguments);
    // The trace labels every failure below with the command and the raw argument text.
    SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
    // handled is true here, unlike with unknown names: the command is recognised and answers with
    // an error.
    EXPECT_TRUE(answer.handled);
    // Exactly one reply: the command neither stays silent nor answers twice.
    EXPECT_EQ(answer.replies, 1);
    EXPECT_FALSE(answer.reply.ok);
    EXPECT_EQ(answer.reply.body, c.body);
  }
}

// A bytes payload is refused for each of the four listed commands. The rejection names the first
// key each command reads.
TEST_F(ProtocolTest, ABytesPayloadIsRejectedForEveryCommandThatReadsAKey) {
  struct Case {
    const char* name;
    const char* body;
  };
  const Case cases[] = {
      {"get_subjects",
       R"("invalid args `examName` for command `get_subjects`: command get_subjects expected a value for key examName but the IPC call used a bytes payload")"},
      {"get_years",
       R"("invalid args `subjectId` for command `get_years`: command get_years expected a value for key subjectId but the IPC call used a bytes payload")"},
      {"get_questions",
       R"("invalid args `subjectId` for command `get_questions`: command get_questions expected a value for key subjectId but the IPC call used a bytes payload")"},
      {"get_random_questions",
       R"("invalid args `examName` for command `get_random_questions`: command get_random_questions expected a value for key examName but the IPC call used a bytes payload")"},
  };
  for (const auto& c : cases) {
    // The two bytes spell "{}", which as JSON text would be a valid empty object. The refusal
    // therefore depends on the kind of payload, not its content.
    auto answer = invoke(c.name, shell::BytesPayload{{std::byte{'{'}, std::byte{'}'}}});
    EXPECT_TRUE(answer.handled) << c.name;
    EXPECT_EQ(answer.replies, 1) << c.name;
    EXPECT_FALSE(answer.reply.ok) << c.name;
    // No command name is streamed here because the expected body already contains it.
    EXPECT_EQ(answer.reply.body, c.body);
  }
}

}  // namespace
