/*
 * Tests how the shell decides whether a call from a page may reach a command. It covers which URLs
 * count as the application's own, how a command name splits into plugin and command, and how
 * check_access applies allow and deny lists scoped by window and origin. verdict turns each result
 * into one string, so the case tables compare passes, grants naming the matched entry, and
 * refusals side by side.
 */
#include "shell/access_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/access.hpp"
#include "shell/page_origin.hpp"

namespace {

using namespace vexlora::shell;

const CallOrigin own_page{"main", "vexlora://localhost/index.html"};

// check_access gives an error text on refusal, otherwise an optional grant; an empty grant means
// the call passes without one.
std::string verdict(const AccessConfig& access, const std::string& name, const CallOrigin& origin) {
  auto result = check_access(access, name, origin);
  if (!result) return result.error();
  return *result ? "granted " + (*result)->matched : "passed";
}

TEST(AppUrl, IsExactlyTheApplicationsOrigin) {
  struct Case {
    const char* url;
    bool ours;
  };
  // Path, query and fragment may follow the host. A longer host, a port, user info, another
  // scheme, a missing // or an empty string are not the application's.
  const Case cases[] = {
      {"vexlora://localhost/index.html", true},  {"vexlora://localhost/", true},
      {"vexlora://localhost", true},             {"vexlora://localhost?x=1", true},
      {"vexlora://localhost#top", true},         {"vexlora://localhost.example/", false},
      {"vexlora://localhost:8080/", false},      {"vexlora://localhos/", false},
      {"vexlora://user@localhost/", false},      {"https://localhost/", false},
      {"vexlora:localhost/", false},             {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_url(c.url), c.ours) << c.url;
  EXPECT_EQ(app_page_url("index.html"), "vexlora://localhost/index.html");
}

TEST(CommandNames, SplitIntoPluginAndCommandAtTheFirstBar) {
  struct Case {
    const char* name;
    bool plugin;
    const char* identifier;
    const char* command;
  };
  // The prefix is matched case-sensitively and only at the very start. The identifier ends at the
  // first bar, the command keeps any later bars, and the command is empty when there is no bar.
  const Case cases[] = {
      {"get_exams", false, "", "get_exams"},
      {"plugin:shell|open", true, "shell", "open"},
      {"plugin:window|set|title", true, "window", "set|title"},
      {"plugin:shell", true, "shell", ""},
      {"plugin:", true, "", ""},
      {"Plugin:shell|open", false, "", "Plugin:shell|open"},
      {" plugin:shell|open", false, "", " plugin:shell|open"},
  };
  for (const auto& c : cases) {
    CommandName parts = parse_command_name(c.name);
    EXPECT_EQ(parts.plugin, c.plugin) << c.name;
    EXPECT_EQ(parts.identifier, c.identifier) << c.name;
    EXPECT_EQ(parts.command, c.command) << c.name;
  }
}

TEST(AccessCheck, TheApplicationsConfigurationLetsOnlyItsOwnCommandsThroughFromItsOwnPage) {
  const AccessConfig access = vexlora::config::build_access_config();
  EXPECT_TRUE(access.table.allowed_commands.empty());
  EXPECT_FALSE(access.app_manifest);
  struct Case {
    std::string name;
    CallOrigin origin;
    std::string expected;
  };
  // With no grants and no manifest, names without the plugin prefix pass from the own page, even
  // empty or unknown ones, while every plugin command is refused.
  const std::vector<Case> cases = {
      {"get_exams", own_page, "passed"},
      {"get_exam", own_page, "passed"},  // not found is the router's answer, not the check's
      {"", own_page, "passed"},
      {"plugin:shell|open", own_page, "Command plugin:shell|open not allowed by ACL"},
      {"plugin:dialog|message", own_page, "Command plugin:dialog|message not allowed by ACL"},
      {"plugin:store|get", own_page, "Command plugin:store|get not allowed by ACL"},
      {"plugin:window|close", own_page, "Command plugin:window|close not allowed by ACL"},
      {"plugin:app|version", own_page, "Command plugin:app|version not allowed by ACL"},
      {"plugin:", own_page, "Command plugin: not allowed by ACL"},
      // From any other page even the application's commands need a grant, and there is none.
      {"get_exams", {"main", "https://example.org/"}, "Command get_exams not allowed by ACL"},
      {"get_exams", {"main", "vexlora://localhost.example/"}, "Command get_exams not allowed by ACL"},
      {"get_exams", {"main", ""}, "Command get_exams not allowed by ACL"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(access, c.name, c.origin), c.expected) << c.name << " " << c.origin.url;
}

TEST(AccessCheck, AGrantMustCoverTheWindowAndTheOriginAndNoDenialMayCoverTheCall) {
  AccessConfig access;
  // As the cases below show, the first list names windows, with * for any. The flag admits the
  // application's own page, and the last list names remote origins.
  access.table.allowed_commands["plugin:shell|open"] = {CallScope{{"main"}, true, {}}};
  access.table.allowed_commands["plugin:store|get"] = {CallScope{{"*"}, false, {"https://example.org"}}};
  access.table.allowed_commands["plugin:store|set"] = {CallScope{{"main"}, true, {}}};
  access.table.denied_commands["plugin:store|set"] = {CallScope{{"*"}, true, {}}};
  const CallOrigin other_window{"second", "vexlora://localhost/index.html"};
  const CallOrigin remote{"main", "https://example.org/page"};

  struct Case {
    std::string name;
    CallOrigin origin;
    std::string expected;
  };
  // example.org.evil is refused although it starts with the granted origin. store|set is refused
  // though granted, because a denial covers it. The command name must match in case.
  const std::vector<Case> cases = {
      {"plugin:shell|open", own_page, "granted plugin:shell|open"},
      {"plugin:shell|open", other_window, "Command plugin:shell|open not allowed by ACL"},
      {"plugin:shell|open", remote, "Command plugin:shell|open not allowed by ACL"},
      {"plugin:store|get", remote, "granted plugin:store|get"},
      {"plugin:store|get", own_page, "Command plugin:store|get not allowed by ACL"},
      {"plugin:store|get", {"main", "https://example.org.evil/"}, "Command plugin:store|get not allowed by ACL"},
      {"plugin:store|set", own_page, "Command plugin:store|set not allowed by ACL"},
      {"plugin:shell|OPEN", own_page, "Command plugin:shell|OPEN not allowed by ACL"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(access, c.name, c.origin), c.expected) << c.name << " " << c.origin.url;
}

TEST(AccessCheck, WithAnApplicationManifestItsOwnCommandsNeedGrantsToo) {
  AccessConfig access;
  // With a manifest the application's own commands lose the free pass and need an entry like any
  // plugin command.
  access.app_manifest = true;
  access.table.allowed_commands["get_exams"] = {CallScope{{"main"}, true, {}}};
  EXPECT_EQ(verdict(access, "get_exams", own_page), "granted get_exams");
  EXPECT_EQ(verdict(access, "db_stats", own_page), "Command db_stats not allowed by ACL");
}

}  // namespace
