/*
 * Tests how grant_capabilities adds the capabilities named in an AppConfig to the build's access
 * configuration. Each result is judged through shell::check_access for a command called from a
 * given window label and page URL. Helpers build a fresh access configuration for chosen
 * capabilities and window labels, and reduce each check to a one-word verdict or its error text.
 * The cases cover which windows and origins receive a grant, a deny outweighing an allow, default
 * sets, refusal of unknown names, and build_context_from stopping with FatalStop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/access.hpp"
#include "config/app_context.hpp"
#include "config/embedded_assets.hpp"
#include "shell/access_check.hpp"
#include "shell/fatal_stop.hpp"

namespace vexlora::config {
namespace {

// The main window showing the application's own page. The other cases change only the label or
// only the URL.
const shell::CallOrigin own_page{"main", "vexlora://localhost/index.html"};

// check_access yields either an error text, true when a grant allows the command, or false when it
// lets the command through without one. As the get_exams checks show, the application's own
// commands give "passed".
std::string verdict(const shell::AccessConfig& access, const std::string& name, const shell::CallOrigin& origin) {
  auto result = shell::check_access(access, name, origin);
  if (!result) return result.error();
  return *result ? "granted" : "passed";
}

// The build's access configuration with the given capabilities granted.
shell::AccessConfig granted(std::vector<std::string> capabilities, std::vector<std::string> labels = {"main"}) {
  // The configured windows are replaced by default WindowConfigs that differ only in label, so
  // grants can go to exactly the labels passed in.
  AppConfig config = app_config();
  config.windows.clear();
  for (std::string& label : labels) {
    WindowConfig window;
    window.label = std::move(label);
    config.windows.push_back(std::move(window));
  }
  config.capabilities = std::move(capabilities);
  // Each call starts from a fresh build_access_config, so grants from one case never carry over to
  // the next.
  shell::AccessConfig access = build_access_config();
  auto done = grant_capabilities(access, config);
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
  // failure is recorded and the access configuration is still returned.
  EXPECT_TRUE(done) << done.error();
  return access;
}

// The refusal check_access gives for plugin:shell|open when no grant covers the call.
const std::string open_refused = "Command plugin:shell|open not allowed by ACL";

TEST(Capabilities, GrantTheirCommandsToTheConfiguredWindowsOnTheirOwnPage) {
  struct Case {
    std::string name;
    std::vector<std::string> capabilities;
    std::string own_page, other_window, remote_page;  // verdicts for "plugin:shell|open"
  };
  // Even where open is granted, it is granted only to the listed window on the own page. A deny
  // wins whether it is listed alone or after the matching allow.
  const std::vector<Case> cases = {
      {"as built", {}, open_refused, open_refused, open_refused},
      {"allowed", {"shell:allow-open"}, "granted", open_refused, open_refused},
      {"denied only", {"shell:deny-open"}, open_refused, open_refused, open_refused},
      {"allowed and denied", {"shell:allow-open", "shell:deny-open"}, open_refused, open_refused, open_refused},
      // The build's default sets are empty: naming one is allowed and grants nothing.
      {"a default set", {"shell:default", "core:window:default"}, open_refused, open_refused, open_refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const shell::AccessConfig access = granted(c.capabilities);
    EXPECT_EQ(verdict(access, "plugin:shell|open", own_page), c.own_page);
    // Same URL, different label: a grant follows the window label, not the page alone.
    EXPECT_EQ(verdict(access, "plugin:shell|open", {"other", own_page.url}), c.other_window);
    EXPECT_EQ(verdict(access, "plugin:shell|open", {"main", "https://example.org/"}), c.remote_page);
    // Nothing else changes: other commands stay refused, the application's own still pass.
    EXPECT_EQ(verdict(access, "plugin:dialog|message", own_page), "Command plugin:dialog|message not allowed by ACL");
    EXPECT_EQ(verdict(access, "get_exams", own_page), "passed");
  }
}

// Each listed label receives the grant, and a label that is not listed is still refused.
TEST(Capabilities, GoToEveryConfiguredWindow) {
  const shell::AccessConfig access = granted({"shell:allow-open"}, {"main", "help"});
  EXPECT_EQ(verdict(access, "plugin:shell|open", own_page), "granted");
  EXPECT_EQ(verdict(access, "plugin:shell|open", {"help", own_page.url}), "granted");
  EXPECT_EQ(verdict(access, "plugin:shell|open", {"other", own_page.url}), open_refused);
}

TEST(Capabilities, ADefaultSetGrantsItsMembers) {
  shell::AccessConfig access = build_access_config();
  // The shell manifest's default set is given one member, so that naming shell:default has
  // something to expand to.
  for (shell::PermissionManifest& manifest : access.vocabulary)
    if (manifest.identifier == "shell") manifest.default_set = {"shell:allow-open"};
  AppConfig config = app_config();
  config.capabilities = {"shell:default"};
  ASSERT_TRUE(grant_capabilities(access, config));
  EXPECT_EQ(verdict(access, "plugin:shell|open", own_page), "granted");
}

TEST(Capabilities, ThatNameNoPermissionAreRefusedByName) {
  struct Case {
    std::vector<std::string> capabilities;
    std::string error;
  };
  // A name must be a known identifier and permission pair. A bare permission, an empty name
  // (reported with the trailing space), a doubled default, or one unknown entry in an otherwise
  // valid list all fail with that exact text.
  const std::vector<Case> cases = {
      {{"shell:allow-fly"}, "unknown capability shell:allow-fly"},
      {{"shell:allow-open", "nothing:default"}, "unknown capability nothing:default"},
      {{"allow-open"}, "unknown capability allow-open"},
      {{""}, "unknown capability "},
      {{"shell:default:default"}, "unknown capability shell:default:default"},
  };
  for (const Case& c : cases) {
    shell::AccessConfig access = build_access_config();
    AppConfig config = app_config();
    config.capabilities = c.capabilities;
    auto done = grant_capabilities(access, config);
    ASSERT_FALSE(done) << c.error;
    EXPECT_EQ(done.error(), c.error);
  }

  // A default set is checked when it is expanded. With dialog's set naming dialog:allow-ask,
  // granting dialog:default fails with the text below instead of granting anything.
  shell::AccessConfig access = build_access_config();
  for (shell::PermissionManifest& manifest : access.vocabulary)
    if (manifest.identifier == "dialog") manifest.default_set = {"dialog:allow-ask"};
  AppConfig config = app_config();
  config.capabilities = {"dialog:default"};
  auto done = grant_capabilities(access, config);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "the default set of dialog names dialog:allow-ask");
}

TEST(Capabilities, OneThatNamesNoPermissionStopsTheContextsBuild) {
  AppConfig config = app_config();
  config.capabilities = {"shell:allow-fly"};
  // stderr is captured so the report written before the throw can be checked.
  testing::internal::CaptureStderr();
  EXPECT_THROW(build_context_from(config, embedded_assets()), shell::FatalStop);
  const std::string report = testing::internal::GetCapturedStderr();
  // The report only has to contain the grant error behind the "invalid capability: " prefix.
  EXPECT_NE(report.find("invalid capability: unknown capability shell:allow-fly"), std::string::npos) << report;

  // The same config with a known capability builds, and the grant reaches context.access.
  config.capabilities = {"shell:allow-open"};
  const AppContext context = build_context_from(config, embedded_assets());
  EXPECT_EQ(verdict(context.access, "plugin:shell|open", own_page), "granted");
}

}  // namespace
}  // namespace vexlora::config
