// Application settings of the configuration record that the page meets: each through a context with one value
// changed, beside the build's own value.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scenario/scenario_shell.hpp"
#include "support/bank_fixture.hpp"

namespace {

using nlohmann::json;
using vexlora::config::AppConfig;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;

using AppChange = std::function<void(AppConfig&)>;

template <typename Expected>
struct Case {
  std::string name;
  AppChange change;  // none: the build's own configuration
  Expected expected;
};

// The case's name stands for it in test output.
template <typename Expected>
void PrintTo(const Case<Expected>& c, std::ostream* out) {
  *out << c.name;
}

template <typename Expected>
std::string case_name(const testing::TestParamInfo<Case<Expected>>& info) {
  return info.param.name;
}

const std::string bank_sql = std::string(vexlora::test::standard_schema_sql) + R"sql(
INSERT INTO exams VALUES (1, 'JAMB');
INSERT INTO subjects VALUES (10, 'Physics', 1);
INSERT INTO questions VALUES (100, 'Unit of force?', 'Newton', 'Joule', 'Watt', 'Pascal', 'A', NULL, 10, 2019, 1);
)sql";

ShellOptions changing(const AppChange& change) {
  return ShellOptions{.bank_sql = bank_sql, .change_config = change};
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

TEST_P(Capabilities, GrantTheCommandsTheyName) {
  ScenarioShell shell{changing(GetParam().change)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  EXPECT_EQ(shell.js(call_plugins), json({{"plugin:shell|open", GetParam().expected.first},
                                          {"plugin:dialog|message", GetParam().expected.second}}));
}

using Answers = std::pair<std::string, std::string>;
const std::string open_refused = "Command plugin:shell|open not allowed by ACL";
const std::string message_refused = "Command plugin:dialog|message not allowed by ACL";

INSTANTIATE_TEST_SUITE_P(
    Settings, Capabilities,
    testing::Values(
        Case<Answers>{"AsBuilt", nullptr, {open_refused, message_refused}},
        Case<Answers>{"AllowOpen", [](AppConfig& c) { c.capabilities = {"shell:allow-open"}; },
                      {"Command plugin:shell|open not found", message_refused}},
        Case<Answers>{"AllowedAndDenied",
                      [](AppConfig& c) { c.capabilities = {"shell:allow-open", "shell:deny-open"}; },
                      {open_refused, message_refused}}),
    case_name<Answers>);

}  // namespace
