// The access check as the page meets it: only the application's own commands get through.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/scenario_shell.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;

// Global because the handler is a plain function; SetUp clears it once the shell is ready, so each
// test sees only its own calls.
std::vector<std::string> handled;

// Records every call that reaches the command handler and answers it.
bool recording_handler(vexlora::shell::CommandCall call) {
  handled.push_back(call.name);
  // The reply is JSON text, so the page's promise resolves to the string handled, which the tests
  // compare against.
  call.responder.resolve("\"handled\"");
  return true;
}

class AccessTest : public testing::Test {
 protected:
  // Each test builds its own shell, and every command that passes the access check goes to
  // recording_handler.
  ScenarioShell shell{ShellOptions{.command_handler = recording_handler}};
  void SetUp() override {
    ASSERT_TRUE(shell.ready()) << shell.failure();
    handled.clear();
  }
};

TEST_F(AccessTest, PluginAndShellCommandsAreRefusedAndReachNoHandler) {
  const std::vector<std::string> names = {
      "plugin:shell|open",        "plugin:shell|execute",     "plugin:shell|kill",
      "plugin:dialog|message",    "plugin:dialog|ask",        "plugin:dialog|confirm",
      "plugin:dialog|open",       "plugin:dialog|save",       "plugin:store|load",
      "plugin:store|get",         "plugin:store|set",         "plugin:store|save",
      "plugin:window|close",      "plugin:window|set_title",  "plugin:webview|create_webview_window",
      "plugin:event|listen",      "plugin:event|emit",        "plugin:path|resolve_directory",
      "plugin:menu|new",          "plugin:tray|new",          "plugin:image|from_bytes",
      "plugin:resources|close",   "plugin:app|version",       "plugin:app|app_hide",
      "plugin:",                  "plugin:shell",             "plugin:|",
      "plugin:nothing|at_all",
  };
  for (const auto& name : names) {
    // Each name is invoked through the page's bridge with an argument, and the promise must be
    // rejected with the ACL message that quotes that exact name.
    auto result = shell.settle("window.__VEXLORA_BRIDGE__.invoke(" + json(name).dump() + ", { path: 'x' })");
    EXPECT_EQ(result, json({{"status", "rejected"}, {"reason", "Command " + name + " not allowed by ACL"}})) << name;
  }
  // handled.front() is only streamed when the check fails, that is, when the list is not empty.
  EXPECT_TRUE(handled.empty()) << handled.front();

  // The application's own names still go through, to the one handler.
  EXPECT_EQ(shell.settle("window.__VEXLORA_BRIDGE__.invoke('get_exams')"),
            json({{"status", "resolved"}, {"value", "handled"}}));
  // Exactly one entry: none of the refused names reached the handler, and get_exams reached it
  // once.
  EXPECT_EQ(handled, std::vector<std::string>{"get_exams"});
}

TEST_F(AccessTest, AnExternalLinkForANewWindowAsksTheRefusedOpenerAndStaysPut) {
  const std::string start = webkit_web_view_get_uri(shell.view());
  // The click is dispatched on a span inside the link, so whatever handles it must find the link
  // from a descendant; defaultPrevented being true shows the navigation was cancelled.
  auto clicked = shell.js(R"JS(
    const a = document.createElement('a');
    a.href = 'https://example.org/past-papers';
    a.target = '_blank';
    a.innerHTML = '<span id="inside">link</span>';
    document.body.appendChild(a);
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    document.getElementById('inside').dispatchEvent(event);
    a.remove();
    return event.defaultPrevented;
  )JS");
  EXPECT_EQ(clicked, true);
  // Gives any navigation or new window time to happen before the address is compared.
  shell.pump_for(std::chrono::milliseconds(300));
  EXPECT_EQ(webkit_web_view_get_uri(shell.view()), start);
  // Nothing the link asked for reached the application's handler.
  EXPECT_TRUE(handled.empty());
}

TEST_F(AccessTest, OtherLinksAreLeftToThePage) {
  auto prevented = shell.js(R"JS(
    const results = [];
    for (const [href, target] of [['https://example.org/', ''], ['ftp://example.org/', '_blank'],
                                  ['#top', '_blank']]) {
      const a = document.createElement('a');
      a.href = href;
      if (target) a.target = target;
      document.body.appendChild(a);
      // Nothing may actually navigate here: cancel after the plugin's listener had its say.
      const stop = (e) => { results.push(e.defaultPrevented); e.preventDefault(); };
      window.addEventListener('click', stop, { once: true });
      a.click();
      a.remove();
    }
    return results;
  )JS");
  // None of the three, a plain web link, another scheme with a new-window target, and an in-page
  // anchor, was cancelled before the test's own listener ran.
  EXPECT_EQ(prevented, json::parse("[false,false,false]"));
}

TEST_F(AccessTest, TheWindowCannotBeNavigatedAwayOrOpenAnother) {
  const std::string start = webkit_web_view_get_uri(shell.view());
  // The number of top-level windows before the attempts; it must be the same afterwards.
  GList* before = gtk_window_list_toplevels();
  const guint windows = g_list_length(before);
  g_list_free(before);

  shell.js(R"JS(
    const a = document.createElement('a');
    a.href = 'https://example.org/';
    document.body.appendChild(a);
    a.click();
    window.open('https://example.org/other', '_blank');
    return null;
  )JS");
  shell.pump_for(std::chrono::milliseconds(500));
  // The scripted address change is tried on its own, after the link and window.open have had their
  // time.
  shell.js("location.href = 'https://example.org/elsewhere'; return null;");
  shell.pump_for(std::chrono::milliseconds(500));

  EXPECT_EQ(webkit_web_view_get_uri(shell.view()), start);
  GList* after = gtk_window_list_toplevels();
  EXPECT_EQ(g_list_length(after), windows);
  g_list_free(after);
  // The bridge is still on the page after every attempt.
  EXPECT_EQ(shell.js("return typeof window.__VEXLORA_BRIDGE__;"), "object");
}

TEST_F(AccessTest, ARequestWithTheWrongKeyGetsNoReplyAndOneLogLineWithoutTheExpectedKey) {
  // Read only so the test can show that the log never prints it.
  const std::string key = shell.app().builder.invoke_key;
  testing::internal::CaptureStderr();
  // Straight onto the message channel, past the bridge: no reply means the channel's default, undefined.
  auto reply = shell.js(R"JS(
    const channel = window.webkit.messageHandlers.vexlora;
    const reply = await channel.postMessage(JSON.stringify(
      { key: 'not-the-key', kind: 'invoke', cmd: 'get_exams', args: {} }));
    return reply === undefined ? 'no reply' : reply;
  )JS");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reply, "no reply");
  EXPECT_TRUE(handled.empty());
  // One line in the log for the one refused message.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("did not match"), std::string::npos) << log;
  // The key that was received is logged in quotes, as it was sent.
  EXPECT_NE(log.find("\"not-the-key\""), std::string::npos) << log;
  EXPECT_EQ(log.find(key), std::string::npos) << log;
}

TEST_F(AccessTest, MessagesWithoutAKeyAreDroppedTheSameWay) {
  testing::internal::CaptureStderr();
  // Four malformed messages: a number, text that is not JSON, an object with no key, and an object
  // whose key is a number.
  auto replies = shell.js(R"JS(
    const channel = window.webkit.messageHandlers.vexlora;
    const out = [];
    for (const message of [42, 'not json', JSON.stringify({ kind: 'invoke', cmd: 'get_exams' }),
                           JSON.stringify({ key: 7, kind: 'invoke', cmd: 'get_exams' })]) {
      const reply = await channel.postMessage(message);
      out.push(reply === undefined ? null : reply);
    }
    return out;
  )JS");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(replies, json::parse("[null,null,null,null]"));
  EXPECT_TRUE(handled.empty());
  // One log line for each of the four messages.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
  // A missing key is logged as none, and a numeric key is logged by its value.
  EXPECT_NE(log.find("received none"), std::string::npos) << log;
  EXPECT_NE(log.find("received 7"), std::string::npos) << log;
}

}  // namespace
