// The page bridge end to end: page script -> message channel -> access check -> command handler -> reply.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/scenario_shell.hpp"
#include "support/bank_fixture.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;

const std::string bank_sql = std::string(vexlora::test::standard_schema_sql) + R"sql(
INSERT INTO exams VALUES (1, 'JAMB'), (2, 'WAEC');
INSERT INTO subjects VALUES (10, 'Physics', 1), (11, 'Biology', 1), (20, 'English', 2);
INSERT INTO questions VALUES
  (100, 'Unit of force?', 'Newton', 'Joule', 'Watt', 'Pascal', 'A', 'F = ma', 10, 2019, 1),
  (101, 'Unit of power?', 'Newton', 'Joule', 'Watt', 'Pascal', 'C', NULL, 10, 2019, 1),
  (102, 'Unit of energy?', 'Newton', 'Joule', 'Watt', 'Pascal', 'B', NULL, 10, 2021, 1),
  (200, 'Pick the noun', 'run', 'dog', 'fast', 'blue', 'B', NULL, 20, 2020, 2);
)sql";

// Builds the page expression for one bridge call. args_js is pasted in as JavaScript source, not
// JSON, so callers can pass undefined, NaN or a Map. An empty args_js leaves the second argument
// out, so invoke("get_exams") gives "window.__VEXLORA_BRIDGE__.invoke('get_exams')".
std::string invoke(const std::string& name, const std::string& args_js = "") {
  std::string call = "window.__VEXLORA_BRIDGE__.invoke('" + name + "'";
  if (!args_js.empty()) call += ", " + args_js;
  return call + ")";
}

// These are the two shapes that shell.settle reports for a settled promise, so each expectation
// can compare the whole object at once.
json resolved(json value) { return {{"status", "resolved"}, {"value", std::move(value)}}; }
json rejected(std::string reason) { return {{"status", "rejected"}, {"reason", std::move(reason)}}; }

class BridgeTest : public testing::Test {
 protected:
  // Each test gets a fresh shell loaded with bank_sql. SetUp stops the test at once if the page
  // never became ready, and prints the shell's failure text.
  ScenarioShell shell{ShellOptions{.bank_sql = bank_sql}};
  void SetUp() override { ASSERT_TRUE(shell.ready()) << shell.failure(); }
};

TEST_F(BridgeTest, EachCommandResolvesWithItsParsedResult) {
  struct Case {
    std::string call;
    json expected;
  };
  const json force = {{"question_id", 100}, {"question_text", "Unit of force?"}, {"option_a", "Newton"},
                      {"option_b", "Joule"},  {"option_c", "Watt"},               {"option_d", "Pascal"},
                      {"correct_option", "A"}, {"explanation", "F = ma"}};
  // Question 101 has a SQL NULL explanation, which arrives as JSON null and not as a missing key.
  const json power = {{"question_id", 101}, {"question_text", "Unit of power?"}, {"option_a", "Newton"},
                      {"option_b", "Joule"},  {"option_c", "Watt"},               {"option_d", "Pascal"},
                      {"correct_option", "C"}, {"explanation", nullptr}};
  // The expected values fix the ordering. Subjects come sorted by name, so Biology (11) comes
  // before Physics (10). Years come newest first, [2021,2019]. db_stats counts the three JAMB
  // questions and the one WAEC question, for a total of 4.
  const std::vector<Case> cases = {
      {invoke("get_exams"), json::parse(R"([{"exam_id":1,"exam_name":"JAMB"},{"exam_id":2,"exam_name":"WAEC"}])")},
      {invoke("get_subjects", "{ examName: 'JAMB' }"),
       json::parse(R"([{"subject_id":11,"subject_name":"Biology","exam_name":"JAMB"},
                       {"subject_id":10,"subject_name":"Physics","exam_name":"JAMB"}])")},
      {invoke("get_years", "{ subjectId: 10 }"), json::parse("[2021,2019]")},
      {invoke("get_questions", "{ subjectId: 10, examYear: 2019 }"), json::array({force, power})},
      {invoke("db_stats"),
       json::parse(R"({"breakdown":[{"count":3,"exam":"JAMB"},{"count":1,"exam":"WAEC"}],"total":4})")},
  };
  // The call text is streamed with each failure, so a failing case can be named.
  for (const auto& c : cases) EXPECT_EQ(shell.settle(c.call), resolved(c.expected)) << c.call;

  // WAEC holds a single question, so asking for 40 returns just that one. The draw may be random,
  // so only the size and the id are checked.
  auto mock = shell.settle(invoke("get_random_questions", "{ examName: 'WAEC', count: 40 }"));
  ASSERT_EQ(mock["status"], "resolved") << mock.dump();
  ASSERT_EQ(mock["value"].size(), 1u);
  EXPECT_EQ(mock["value"][0]["question_id"], 200);
}

TEST_F(BridgeTest, ArgumentsTravelAsThePageSerialisesThem) {
  // An undefined member is not sent, so the key is missing; NaN is sent as null and fails the type check.
  EXPECT_EQ(shell.settle(invoke("get_years", "{ subjectId: undefined }")),
            rejected("invalid args `subjectId` for command `get_years`: command get_years missing required key "
                     "subjectId"));
  EXPECT_EQ(shell.settle(invoke("get_years", "{ subjectId: NaN }")),
            rejected("invalid args `subjectId` for command `get_years`: invalid type: null, expected i64"));
  // Infinity serialises to null like NaN does, so examYear fails the i64 check.
  EXPECT_EQ(shell.settle(invoke("get_questions", "{ subjectId: 10, examYear: Infinity }")),
            rejected("invalid args `examYear` for command `get_questions`: invalid type: null, expected i64"));
  // Quotes, an escaped apostrophe, a non-ASCII character and a newline reach the handler as an
  // ordinary string. No exam has that name, so the call resolves to an empty list rather than
  // rejecting.
  EXPECT_EQ(shell.settle(invoke("get_subjects", "{ examName: 'Nobody\\'s \"exam\" \\u00e9\\n' }")),
            resolved(json::array()));
}

TEST_F(BridgeTest, NamesThatAreNoCommandAreNotFound) {
  // The lookup is exact: a near miss, a different case, a leading space and the empty name are all
  // refused, and the message echoes the name verbatim.
  for (std::string name : {"get_exam", "GET_EXAMS", " get_exams", "", "plugin"})
    EXPECT_EQ(shell.settle(invoke(name)), rejected("Command " + name + " not found")) << name;
}

TEST_F(BridgeTest, ManyOutstandingCallsEachSettleWithTheirOwnReply) {
  // All 30 calls are in flight before any is awaited. i % 3 picks the command, so a reply
  // delivered to the wrong call would show up as a mismatch. Rejections are caught in the second
  // then handler, so Promise.all does not stop at the first refusal.
  auto all = shell.js(R"JS(
    const { invoke } = window.__VEXLORA_BRIDGE__;
    const calls = [];
    for (let i = 0; i < 30; i++) {
      if (i % 3 === 0) calls.push(invoke('get_years', { subjectId: 10 }).then((v) => ['years', v]));
      else if (i % 3 === 1) calls.push(invoke('get_subjects', { examName: 'WAEC' }).then((v) => ['subjects', v]));
      else calls.push(invoke('get_exam').then(() => ['wrong'], (e) => ['refused', e]));
    }
    return await Promise.all(calls);
  )JS");
  ASSERT_TRUE(all.is_array());
  ASSERT_EQ(all.size(), 30u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i % 3 == 0)
      EXPECT_EQ(all[i], json::parse(R"(["years",[2021,2019]])")) << i;
    else if (i % 3 == 1)
      EXPECT_EQ(all[i], json::parse(R"(["subjects",[{"subject_id":20,"subject_name":"English","exam_name":"WAEC"}]])"))
          << i;
    else
      EXPECT_EQ(all[i], json::parse(R"(["refused","Command get_exam not found"])")) << i;
  }
}

TEST_F(BridgeTest, TheBridgeGlobalCannotBeReplacedOrListed) {
  // Each tampering attempt is wrapped in try because a frozen or non-writable property may throw.
  // The checks then look at what actually changed, not at whether anything threw.
  auto facts = shell.js(R"JS(
    const before = window.__VEXLORA_BRIDGE__;
    const original = before.invoke;
    try { window.__VEXLORA_BRIDGE__ = { invoke: () => 'fake' }; } catch (_) {}
    try { before.invoke = () => 'fake'; } catch (_) {}
    try { delete window.__VEXLORA_BRIDGE__; } catch (_) {}
    return {
      same: window.__VEXLORA_BRIDGE__ === before && before.invoke === original,
      frozen: Object.isFrozen(before),
      listed: Object.keys(window).includes('__VEXLORA_BRIDGE__'),
      keys: Object.keys(before),
    };
  )JS");
  EXPECT_EQ(facts, json::parse(R"({"same":true,"frozen":true,"listed":false,"keys":["invoke"]})"));
}

TEST_F(BridgeTest, TheInvokeKeyIsNotReadableFromThePage) {
  const std::string key = shell.app().builder.invoke_key;
  // The invoke key is 32 characters long. The test searches the invoke function's source, the
  // whole document markup and the names of window's own properties for it.
  ASSERT_EQ(key.size(), 32u);
  auto sources = shell.js(R"JS(
    const b = window.__VEXLORA_BRIDGE__;
    return [String(b.invoke), document.documentElement.outerHTML, JSON.stringify(Object.getOwnPropertyNames(window))];
  )JS");
  for (const auto& text : sources) EXPECT_EQ(text.get<std::string>().find(key), std::string::npos);
}

}  // namespace

namespace {

// Answers "echo" with the payload exactly as the bridge delivered it.
bool echo_handler(vexlora::shell::CommandCall call) {
  if (call.name != "echo") return false;
  // The payload is a variant. When it holds JSON it is echoed back as JSON text; any other content
  // is answered with the JSON string "bytes". Returning false for other names leaves those calls
  // to the shell.
  const auto* args = std::get_if<json>(&call.payload);
  call.responder.resolve(args ? args->dump() : R"("bytes")");
  return true;
}

TEST(BridgePayload, IsTheArgumentObjectAsJsonWithEmptyObjectWhenLeftOut) {
  ScenarioShell shell{ShellOptions{.command_handler = echo_handler}};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  struct Case {
    std::string args_js;
    json delivered;
  };
  // Leaving the argument out, or passing undefined, delivers an empty object, while null stays
  // null. Undefined members vanish, NaN and Infinity become null, and a Map becomes an object.
  // Typed arrays and buffers become byte lists. 2^64-1 passes through a double, so it arrives as
  // 18446744073709552000.
  const std::vector<Case> cases = {
      {"", json::object()},
      {"undefined", json::object()},
      {"null", nullptr},
      {"[1, 'two']", json::parse(R"([1,"two"])")},
      {"{ a: undefined, b: NaN, c: -Infinity, d: 'x', e: [undefined, NaN] }",
       json::parse(R"({"b":null,"c":null,"d":"x","e":[null,null]})")},
      {"{ m: new Map([['k', 1], ['j', [2]]]) }", json::parse(R"({"m":{"k":1,"j":[2]}})")},
      {"{ bytes: new Uint8Array([0, 7, 255]), buffer: new Uint8Array([9]).buffer }",
       json::parse(R"({"bytes":[0,7,255],"buffer":[9]})")},
      {"{ big: 18446744073709551615, text: 'a\"b\\\\c\\u0001é' }",
       json::parse(R"({"big":18446744073709552000,"text":"a\"b\\c\u0001é"})")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell.settle(invoke("echo", c.args_js)), resolved(c.delivered)) << c.args_js;
}

TEST(BridgePayload, ArgumentsThatCannotBeSerialisedRejectTheCallInThePage) {
  ScenarioShell shell{ShellOptions{.command_handler = echo_handler}};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  // A BigInt cannot be serialised to JSON, so the promise rejects with a TypeError in the page and
  // the handler never sees the call.
  auto result = shell.settle(invoke("echo", "{ n: 1n }"));
  EXPECT_EQ(result["status"], "rejected") << result.dump();
  EXPECT_NE(result["reason"].get<std::string>().find("TypeError"), std::string::npos) << result.dump();
}

}  // namespace
