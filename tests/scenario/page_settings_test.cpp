// Application settings of the configuration record that the page meets: each through a context with one value
// changed, beside the build's own value.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scenario/scenario_shell.hpp"
#include "scenario/setting_case.hpp"
#include "support/bank_fixture.hpp"

namespace {

using nlohmann::json;
using vexlora::config::AppConfig;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;

using AppChange = std::function<void(AppConfig&)>;

// Each case has a name, a change to the configuration and the expected outcome, given in that
// order by the initialisers below; the as-built cases pass nullptr as the change.
template <typename Expected>
using Case = vexlora::scenario::SettingCase<AppConfig, Expected>;
using vexlora::scenario::case_name;

// One exam, one subject and one question: enough for the page's boot to fill the subject list and
// the statistics.
const std::string bank_sql = std::string(vexlora::test::standard_schema_sql) + R"sql(
INSERT INTO exams VALUES (1, 'JAMB');
INSERT INTO subjects VALUES (10, 'Physics', 1);
INSERT INTO questions VALUES (100, 'Unit of force?', 'Newton', 'Joule', 'Watt', 'Pascal', 'A', NULL, 10, 2019, 1);
)sql";

// Options for a shell on this bank with the given configuration change; the as-built cases pass
// nullptr.
ShellOptions changing(const AppChange& change) {
  return ShellOptions{.bank_sql = bank_sql, .change_config = change};
}

class FrozenPrototype : public testing::TestWithParam<Case<bool>> {};

// Checks that the prototype is frozen by the time the page runs and that this has an effect: the
// assignment lands only on an unfrozen prototype. The try block catches an error if the assignment
// throws, and the delete removes the property again.
TEST_P(FrozenPrototype, IsFrozenBeforeThePageAndThePageStillBoots) {
  ScenarioShell shell{changing(GetParam().change)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  EXPECT_EQ(shell.js(R"JS(
    const frozen = Object.isFrozen(Object.prototype);
    try { Object.prototype.polluted = 1; } catch (_) {}
    const polluted = ({}).polluted === 1;
    delete Object.prototype.polluted;
    return { frozen, polluted };
  )JS"),
            json({{"frozen", GetParam().expected}, {"polluted", !GetParam().expected}}));

  // The page's boot: the first exam's subjects and the statistics.
  EXPECT_TRUE(shell.wait_until(R"JS(
    return [...document.querySelectorAll('#subject-select option')].some((o) => o.textContent === 'Physics') &&
           document.getElementById('stats-grid').children.length > 0;
  )JS"));
  // No uncaught exception, unhandled rejection or error message reached the page's log while it
  // booted.
  for (const auto& message : shell.page_messages())
    EXPECT_TRUE(message.kind != "uncaught" && message.kind != "rejection" && message.kind != "error")
        << message.kind << ": " << message.text;
}

// As built, the prototype is not frozen.
INSTANTIATE_TEST_SUITE_P(Settings, FrozenPrototype,
                         testing::Values(Case<bool>{"AsBuilt", nullptr, false},
                                         Case<bool>{"Frozen", [](AppConfig& c) { c.freeze_prototype = true; }, true}),
                         case_name);

// Whether the served policy contains a sha256 hash, and whether a script added at run time still
// ran.
struct Hashes {
  bool hash_in_policy;
  bool inline_script_runs;
};

class PolicyHashes : public testing::TestWithParam<Case<Hashes>> {};

TEST_P(PolicyHashes, DecideWhetherThePolicyStillAllowsInlineScript) {
  ScenarioShell shell{changing(GetParam().change)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  // With a hash in script-src the web view ignores 'unsafe-inline'; without one it honours it.
  const json seen = shell.js(R"JS(
    const policy = (await fetch('/')).headers.get('Content-Security-Policy');
    window.inlineRan = false;
    const s = document.createElement('script');
    s.textContent = 'window.inlineRan = true;';
    document.body.appendChild(s);
    return { hash: policy.includes("'sha256-"), inline: window.inlineRan };
  )JS");
  // The policy is read from a fresh request for the page, and the script is added inline after
  // load.
  EXPECT_EQ(seen, json({{"hash", GetParam().expected.hash_in_policy},
                        {"inline", GetParam().expected.inline_script_runs}}));
}

// As built, the hashes are present and the inline script is blocked. Without them, 'unsafe-inline'
// lets it run.
INSTANTIATE_TEST_SUITE_P(Settings, PolicyHashes,
                         testing::Values(Case<Hashes>{"AsBuilt", nullptr, {true, false}},
                                         Case<Hashes>{"WithoutHashes",
                                                      [](AppConfig& c) { c.add_hashes_to_policy = false; },
                                                      {false, true}}),
                         case_name);

// Every header of the responses to the page, the style sheet and a path that names no file, as fetch sees
// them (names in lower case, in the order the web view lists them).
constexpr std::string_view read_headers = R"JS(
  const seen = {};
  for (const path of ['/', '/css/styles.css', '/no/such/file']) {
    const response = await fetch(path);
    seen[path] = [...response.headers.keys()];
    seen[path + ' x-exam-mode'] = response.headers.get('X-Exam-Mode');
  }
  return seen;
)JS";

// The page carries its policy and content type, and the style sheet only its type. The missing
// path is checked only for the absent header, which get() returns as null.
TEST(ExtraHeaders, AsBuiltTheResponsesCarryOnlyTheShellsOwnHeaders) {
  ScenarioShell shell{changing(nullptr)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  const json seen = shell.js(read_headers);
  EXPECT_EQ(seen["/"], json({"content-security-policy", "content-type"})) << seen.dump();
  EXPECT_EQ(seen["/css/styles.css"], json({"content-type"})) << seen.dump();
  EXPECT_EQ(seen["/ x-exam-mode"], nullptr);
}

// Configured headers are added to every response, including the one for a path that names no file.
TEST(ExtraHeaders, ConfiguredOnesGoOnEveryResponse) {
  ScenarioShell shell{changing([](AppConfig& c) {
    c.extra_headers = {{"X-Exam-Mode", "practice"}, {"Cache-Control", "no-store"}};
  })};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  const json seen = shell.js(read_headers);
  // Fetch lists header names lower-cased and sorted, so the extra ones fall in among the shell's
  // own.
  EXPECT_EQ(seen["/"], json({"cache-control", "content-security-policy", "content-type", "x-exam-mode"}))
      << seen.dump();
  EXPECT_EQ(seen["/css/styles.css"], json({"cache-control", "content-type", "x-exam-mode"})) << seen.dump();
  for (const char* path : {"/", "/css/styles.css", "/no/such/file"})
    EXPECT_EQ(seen[std::string(path) + " x-exam-mode"], "practice") << path;
}

// What the page gets back for each call: the access check's refusal or, once a capability lets a command
// through, the router's answer that nothing handles it.
constexpr std::string_view call_plugins = R"JS(
  const answers = {};
  for (const name of ['plugin:shell|open', 'plugin:dialog|message']) {
    try { answers[name] = await window.__VEXLORA_BRIDGE__.invoke(name, { path: 'x' }); }
    catch (e) { answers[name] = e; }
  }
  return answers;
)JS";

class Capabilities : public testing::TestWithParam<Case<std::pair<std::string, std::string>>> {};

// Each call fails either with the access check's message or, once a capability allows it, with the
// router's not-found message.
TEST_P(Capabilities, GrantTheCommandsTheyName) {
  ScenarioShell shell{changing(GetParam().change)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  EXPECT_EQ(shell.js(call_plugins), json({{"plugin:shell|open", GetParam().expected.first},
                                          {"plugin:dialog|message", GetParam().expected.second}}));
}

using Answers = std::pair<std::string, std::string>;
const std::string open_refused = "Command plugin:shell|open not allowed by ACL";
const std::string message_refused = "Command plugin:dialog|message not allowed by ACL";

// AllowOpen lets shell open past the check and on to a command nothing handles. With both allow
// and deny listed, deny wins. The dialog command stays refused in every case.
INSTANTIATE_TEST_SUITE_P(
    Settings, Capabilities,
    testing::Values(
        Case<Answers>{"AsBuilt", nullptr, {open_refused, message_refused}},
        Case<Answers>{"AllowOpen", [](AppConfig& c) { c.capabilities = {"shell:allow-open"}; },
                      {"Command plugin:shell|open not found", message_refused}},
        Case<Answers>{"AllowedAndDenied",
                      [](AppConfig& c) { c.capabilities = {"shell:allow-open", "shell:deny-open"}; },
                      {open_refused, message_refused}}),
    case_name);

}  // namespace
