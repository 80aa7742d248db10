// The harness's own seams and observers, on the real page: a script before the page, the page's policy
// as the web view enforces it, console and scheme-request counts.

#include <gtest/gtest.h>

#include <algorithm>

#include "scenario/scenario_shell.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;

TEST(Harness, ABeforePageScriptRunsAfterTheBridgeAndBeforeThePage) {
  // The script records what already exists when it runs: the bridge object, a document still
  // loading and no body yet. It then wraps setInterval so that every delay the page asks for is
  // logged.
  ScenarioShell shell{ShellOptions{.before_page_script = R"JS(
    window.seamSaw = {
      bridge: typeof window.__VEXLORA_BRIDGE__,
      state: document.readyState,
      body: document.body === null,
    };
    const realSetInterval = window.setInterval;
    window.intervalsAsked = [];
    window.setInterval = (fn, ms, ...rest) => { window.intervalsAsked.push(ms); return realSetInterval(fn, ms, ...rest); };
  )JS"}};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  EXPECT_EQ(shell.js("return window.seamSaw;"), json::parse(R"({"bridge":"object","state":"loading","body":true})"));
  // The replacement is the one the page sees.
  EXPECT_EQ(shell.js("setInterval(() => {}, 1234); return window.intervalsAsked.includes(1234);"), true);
}

TEST(Harness, CountsSchemeRequestsAndSeesThePagesPolicyAtWork) {
  ScenarioShell shell;
  ASSERT_TRUE(shell.ready()) << shell.failure();
  // The page, its style sheet and its script.
  EXPECT_GE(shell.scheme_requests(), 3);

  // Three probes try things the page's policy should refuse: an inserted inline script, a
  // cross-origin fetch and eval. A fetch of the page's own style sheet checks that same-origin
  // loads still work.
  auto refused = shell.js(R"JS(
    window.inlineRan = false;
    const s = document.createElement('script');
    s.textContent = 'window.inlineRan = true;';
    document.body.appendChild(s);
    let fetched = 'allowed';
    try { await fetch('https://example.org/data.json'); } catch (e) { fetched = 'refused'; }
    let evaluated = 'allowed';
    try { eval('1'); } catch (e) { evaluated = 'refused'; }
    const own = await fetch('/css/styles.css').then((r) => r.ok, () => false);
    return { inline: window.inlineRan, fetched, evaluated, own };
  )JS");
  EXPECT_EQ(refused, json::parse(R"({"inline":false,"fetched":"refused","evaluated":"refused","own":true})"));
  EXPECT_TRUE(shell.wait_until("return true;"));
  auto violations = shell.csp_violations();
  auto has = [&](const std::string& directive) {
    return std::ranges::any_of(violations, [&](const std::string& v) { return v.starts_with(directive); });
  };
  // Each violation string begins with the directive that refused it, so a prefix match is enough.
  EXPECT_TRUE(has("script-src")) << testing::PrintToString(violations);
  EXPECT_TRUE(has("connect-src")) << testing::PrintToString(violations);
  // The same-origin fetch of styles.css went through the scheme handler as one more request.
  EXPECT_GE(shell.scheme_requests(), 4);
}

TEST(Harness, CollectsWhatThePageWritesToItsConsole) {
  ScenarioShell shell;
  ASSERT_TRUE(shell.ready()) << shell.failure();
  // The warn call checks that object arguments are rendered as JSON text. The error thrown from a
  // timer checks that uncaught errors are reported under their own kind.
  shell.js("console.warn('low on time', { left: 30 }); setTimeout(() => { throw new Error('late'); }, 0); return null;");
  // The 50 ms wait gives the zero-delay timer time to fire before the messages are read.
  shell.wait_until("return new Promise((r) => setTimeout(() => r(true), 50));");
  const auto& messages = shell.page_messages();
  auto seen = [&](const std::string& kind, const std::string& text) {
    return std::ranges::any_of(messages, [&](const auto& m) { return m.kind == kind && m.text.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(seen("warn", "low on time {\"left\":30}"));
  EXPECT_TRUE(seen("uncaught", "late"));

  // Whatever else reaches the observer's channel is taken as far as it can be read, never thrown on.
  shell.js(R"JS(
    window.webkit.messageHandlers.vexloraScenario.postMessage(JSON.stringify({ kind: 5, text: ['odd'] }));
    console.info('still listening');
    return null;
  )JS");
  // The info message is only seen if the observer kept reading after the malformed post, whose
  // kind is a number and whose text is an array.
  EXPECT_TRUE(shell.pump_until([&] { return seen("info", "still listening"); }));
}

}  // namespace
