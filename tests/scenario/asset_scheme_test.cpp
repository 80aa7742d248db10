// The application's scheme as the web view meets it: the request paths that WebKit hands over reach the
// asset server's rules, and the responses carry the decoded file, its type and, for the page, its policy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/embedded_assets.hpp"
#include "scenario/scenario_shell.hpp"
#include "shell/asset_server.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::ScenarioShell;

std::string stored(std::string_view key) {
  auto bytes = vexlora::shell::lookup_asset(vexlora::config::embedded_assets(), key);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(missing)");
}

TEST(AssetScheme, EveryPathIsAnsweredFromTheEmbeddedFilesWithTypeAndPolicy) {
  ScenarioShell shell;
  ASSERT_TRUE(shell.ready()) << shell.failure();
  const auto& context = shell.app().context;
  const std::string policy = vexlora::shell::page_policy(context.config.content_security_policy,
                                                         vexlora::shell::page_hashes(context.assets, "/index.html"));
  ASSERT_NE(policy.find("'sha256-"), std::string::npos) << policy;

  struct Case {
    std::string path;  // as the page's own script writes it
    std::string file;  // the stored file that must answer
    std::string type;
  };
  const std::vector<Case> cases = {
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/INDEX.HTML", "/index.html", "text/html"},
      {"/images/logo.png", "/index.html", "text/html"},
      {"/css/styles.css", "/css/styles.css", "text/css"},
      {"/css\\styles.css", "/css/styles.css", "text/css"},
      {"/css%2Fstyles.css", "/css/styles.css", "text/css"},
      {"/js/app.js", "/js/app.js", "text/javascript"},
  };
  for (const Case& c : cases) {
    const json got = shell.js("const r = await fetch(" + json(c.path).dump() + R"JS();
      return { status: r.status, type: r.headers.get('Content-Type'),
               policy: r.headers.get('Content-Security-Policy'), body: await r.text() };
    )JS");
    ASSERT_TRUE(got.is_object()) << c.path;
    EXPECT_EQ(got["status"], 200) << c.path;
    EXPECT_EQ(got["type"], c.type) << c.path;
    EXPECT_TRUE(got["body"] == stored(c.file)) << c.path << " is not answered with " << c.file;
    if (c.file == "/index.html")
      EXPECT_EQ(got["policy"], policy) << c.path;
    else
      EXPECT_TRUE(got["policy"].is_null()) << c.path << ": " << got["policy"];
  }
}

}  // namespace
