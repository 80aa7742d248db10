// The page bridge under misuse, with the real command handler behind it: requests with a wrong or missing
// key, malformed and huge messages, every shell and plugin command, and calls from a page of another
// origin. Each is dropped or refused, and the next good call is answered as before.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/scenario_shell.hpp"
#include "shell/gtk/navigation_policy.hpp"
#include "shell/page_origin.hpp"
#include "support/bank_fixture.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;

const std::string bank_sql = std::string(vexlora::test::standard_schema_sql) + R"sql(
INSERT INTO exams VALUES (1, 'JAMB'), (2, 'WAEC');
INSERT INTO subjects VALUES (10, 'Physics', 1), (20, 'English', 2);
INSERT INTO questions VALUES
  (100, 'Unit of force?', 'Newton', 'Joule', 'Watt', 'Pascal', 'A', NULL, 10, 2019, 1),
  (101, 'Unit of power?', 'Newton', 'Joule', 'Watt', 'Pascal', 'C', NULL, 10, 2019, 1),
  (200, 'Pick the noun', 'run', 'dog', 'fast', 'blue', 'B', NULL, 20, 2020, 2);
)sql";

const json stats = json::parse(R"({"breakdown":[{"count":2,"exam":"JAMB"},{"count":1,"exam":"WAEC"}],"total":3})");
const json exams = json::parse(R"([{"exam_id":1,"exam_name":"JAMB"},{"exam_id":2,"exam_name":"WAEC"}])");

json resolved(json value) { return {{"status", "resolved"}, {"value", std::move(value)}}; }
json rejected(std::string reason) { return {{"status", "rejected"}, {"reason", std::move(reason)}}; }

// A message put straight onto the bridge's channel, past the page's own bridge script. `message` is a
// JavaScript expression in which KEY is this run's invoke key. Gives the reply text parsed, or null when no
// reply came.
std::string post_raw(const std::string& message) {
  return "const KEY = window.__testKey;\n"
         "const channel = window.webkit.messageHandlers.vexlora;\n"
         "const reply = await channel.postMessage(" +
         message +
         ");\n"
         "return reply === undefined ? null : JSON.parse(reply);";
}

class BridgeMisuse : public testing::Test {
 protected:
  ScenarioShell shell{ShellOptions{.bank_sql = bank_sql}};

  void SetUp() override {
    ASSERT_TRUE(shell.ready()) << shell.failure();
    // The page cannot read the key; the test hands it over to forge requests that carry it.
    shell.js("window.__testKey = " + json(shell.app().builder.invoke_key).dump() + "; return null;");
  }

  void expect_still_answering(const std::string& after) {
    EXPECT_FALSE(shell.stopped()) << after;
    EXPECT_EQ(shell.settle("window.__VEXLORA_BRIDGE__.invoke('db_stats')"), resolved(stats)) << "after " << after;
  }
};

// Notes when the view's next load has finished. Page script cannot be evaluated while a load replaces the
// page, so the test waits for this before it looks.
struct LoadWatch {
  WebKitWebView* view;
  gulong handler = 0;
  bool finished = false;

  explicit LoadWatch(WebKitWebView* v) : view(v) {
    handler = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
      if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadWatch*>(self)->finished = true;
    }), this);
  }
  LoadWatch(const LoadWatch&) = delete;
  LoadWatch& operator=(const LoadWatch&) = delete;
  ~LoadWatch() { g_signal_handler_disconnect(view, handler); }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct RawCase {
  std::string message;     // JavaScript expression
  json reply;              // null: no reply
  bool logged = false;     // dropped with a line on standard error
  std::string rejected{};  // when set, the reply is a rejection whose text starts with this
};

TEST_F(BridgeMisuse, MalformedMessagesAreDroppedOrRefusedAndTheNextCallIsAnswered) {
  const auto invoke_with = [](const std::string& fields) {
    return "JSON.stringify({ " + fields + " })";
  };
  const std::vector<RawCase> cases = {
      // No usable key: dropped with a log line.
      {"'not json'", nullptr, true},
      {"''", nullptr, true},
      {"'{\"key\":'", nullptr, true},
      {"42", nullptr, true},
      {"null", nullptr, true},
      {"({ key: KEY, kind: 'invoke', cmd: 'get_exams', args: {} })", nullptr, true},
      {"'[' + JSON.stringify(KEY) + ']'", nullptr, true},
      {invoke_with("kind: 'invoke', cmd: 'get_exams', args: {}"), nullptr, true},
      {invoke_with("key: 'not-the-key', kind: 'invoke', cmd: 'get_exams'"), nullptr, true},
      {invoke_with("key: (KEY[0] === '0' ? '1' : '0') + KEY.slice(1), kind: 'invoke', cmd: 'get_exams'"), nullptr, true},
      {invoke_with("key: KEY.slice(0, -1), kind: 'invoke', cmd: 'get_exams'"), nullptr, true},
      {invoke_with("key: KEY + '0', kind: 'invoke', cmd: 'get_exams'"), nullptr, true},
      {invoke_with("key: [KEY], kind: 'invoke', cmd: 'get_exams'"), nullptr, true},
      {invoke_with("key: null, kind: 'invoke', cmd: 'get_exams'"), nullptr, true},
      // The right key, then text that cannot be read: rejected, so that the call settles. An unpaired
      // surrogate is escaped by the page's serialiser into JSON that no strict parser accepts.
      {invoke_with("key: KEY, kind: 'invoke', cmd: 'get_exams'") + " + ' trailing'", nullptr, false,
       "invalid request: parse error"},
      {invoke_with("key: KEY, kind: 'invoke', cmd: 'get_exams\\ud800'"), nullptr, false,
       "invalid request: parse error"},
      {invoke_with("key: KEY, kind: 'invoke', cmd: 'get_subjects', args: { examName: 'x\\udc00' }"), nullptr, false,
       "invalid request: parse error"},
      // The right key, but no request: rejected with what is wrong, so that the call settles.
      {invoke_with("key: KEY"), nullptr, false, "invalid request: no `kind`"},
      {invoke_with("key: KEY, kind: 'other', cmd: 'get_exams'"), nullptr, false, "invalid request: unknown `kind`"},
      {invoke_with("key: KEY, kind: 5, cmd: 'get_exams'"), nullptr, false, "invalid request: `kind` is not a string"},
      {invoke_with("key: KEY, kind: 'invoke'"), nullptr, false, "invalid request: no `cmd`"},
      {invoke_with("key: KEY, kind: 'invoke', cmd: 5"), nullptr, false, "invalid request: `cmd` is not a string"},
      {invoke_with("key: KEY, kind: 'invoke', cmd: null"), nullptr, false, "invalid request: `cmd` is not a string"},
      {invoke_with("key: KEY, kind: 'invoke', cmd: ['get_exams']"), nullptr, false,
       "invalid request: `cmd` is not a string"},
      {invoke_with("key: KEY, kind: 'message-box', style: 'bogus', text: 'x'"), nullptr, false,
       "invalid request: unknown `style`"},
      {invoke_with("key: KEY, kind: 'message-box', style: 'alert', text: 5"), nullptr, false,
       "invalid request: `text` is not a string"},
      {invoke_with("key: KEY, kind: 'message-box', style: 'alert'"), nullptr, false, "invalid request: no `text`"},
      {invoke_with("key: KEY, kind: 'invoke', cmd: 'get_exams'"), {{"ok", true}, {"body", exams}}},
      {invoke_with("key: KEY, kind: 'invoke', cmd: 'get_years', args: '{\"subjectId\":10}'"),
       {{"ok", false},
        {"body", "invalid args `subjectId` for command `get_years`: command get_years missing required key subjectId"}}},
      {invoke_with("key: KEY, kind: 'invoke', cmd: 'get_years', args: [10]"),
       {{"ok", false},
        {"body", "invalid args `subjectId` for command `get_years`: command get_years missing required key subjectId"}}},
      {invoke_with("key: KEY, kind: 'invoke', cmd: 'get_years', args: { subjectId: 1e400 }"),
       {{"ok", false}, {"body", "invalid args `subjectId` for command `get_years`: invalid type: null, expected i64"}}},
      {invoke_with("key: KEY, kind: 'invoke', cmd: 'get_exams\\u0000'"),
       {{"ok", false}, {"body", std::string("Command get_exams") + '\0' + " not found"}}},
  };

  testing::internal::CaptureStderr();
  for (const RawCase& c : cases) {
    const json reply = shell.js(post_raw(c.message));
    if (c.rejected.empty()) {
      EXPECT_EQ(reply, c.reply) << c.message;
    } else {
      ASSERT_TRUE(reply.is_object()) << c.message;
      EXPECT_EQ(reply["ok"], false) << c.message;
      EXPECT_TRUE(reply["body"].is_string() && reply["body"].get<std::string>().starts_with(c.rejected))
          << c.message << " -> " << reply;
    }
    expect_still_answering(c.message);
  }
  const std::string log = testing::internal::GetCapturedStderr();

  const auto lines = lines_of(log);
  const auto logged = std::count_if(cases.begin(), cases.end(), [](const RawCase& c) { return c.logged; });
  EXPECT_EQ(static_cast<long>(lines.size()), logged) << log;
  for (const auto& line : lines) EXPECT_LT(line.size(), 300u) << line;
}

// The page's own serialiser writes a lone surrogate as an escape that the shell cannot read; the call still
// settles, once, as a rejection, and the key was right, so nothing is logged about it.
TEST_F(BridgeMisuse, ACallTheShellCannotReadSettlesOnceAsARejection) {
  testing::internal::CaptureStderr();
  for (const std::string call : {"window.__VEXLORA_BRIDGE__.invoke('get_subjects', { examName: 'JAMB\\ud800' })",
                                 "window.__VEXLORA_BRIDGE__.invoke('get_exams\\udbff')", "confirm('Submit? \\ud83d')"}) {
    const json outcome = shell.js(
        "let settled = 0; const p = " + call + ";\n"
        "const outcome = await p.then((v) => { settled += 1; return ['resolved', v]; },\n"
        "                             (e) => { settled += 1; return ['rejected', e]; });\n"
        "await new Promise((r) => setTimeout(r, 200));\n"
        "return [outcome, settled];");
    ASSERT_TRUE(outcome.is_array()) << call;
    EXPECT_EQ(outcome[1], 1) << call;
    EXPECT_EQ(outcome[0][0], "rejected") << call;
    EXPECT_TRUE(outcome[0][1].is_string() && outcome[0][1].get<std::string>().starts_with("invalid request: "))
        << call << " -> " << outcome;
    expect_still_answering(call);
  }
  EXPECT_TRUE(shell.open_boxes().empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(BridgeMisuse, HugeMessagesAreHandledLikeSmallOnes) {
  testing::internal::CaptureStderr();
  // 32 MiB that is not JSON, and a request whose wrong key is 8 MB long: dropped, each with one short line.
  EXPECT_EQ(shell.js(post_raw("'x'.repeat(32 << 20)")), nullptr);
  expect_still_answering("32 MiB of text");
  EXPECT_EQ(shell.js(post_raw("JSON.stringify({ key: 'k'.repeat(8e6), kind: 'invoke', cmd: 'get_exams' })")), nullptr);
  expect_still_answering("an 8 MB key");
  const std::string log = testing::internal::GetCapturedStderr();
  const auto lines = lines_of(log);
  EXPECT_EQ(lines.size(), 2u) << log.substr(0, 1000);
  for (const auto& line : lines) EXPECT_LT(line.size(), 300u) << line.substr(0, 300);

  // A 4 MB command name comes back whole in the refusal.
  auto name = shell.js(post_raw("JSON.stringify({ key: KEY, kind: 'invoke', cmd: 'n'.repeat(4e6) })"));
  ASSERT_TRUE(name.is_object());
  EXPECT_EQ(name["ok"], false);
  EXPECT_EQ(name["body"], "Command " + std::string(4000000, 'n') + " not found");
  expect_still_answering("a 4 MB command name");

  // A 16 MB exam name is bound and matches nothing.
  EXPECT_EQ(shell.settle("window.__VEXLORA_BRIDGE__.invoke('get_subjects', { examName: 'é'.repeat(8e6) })"),
            resolved(json::array()));
  expect_still_answering("a 16 MB argument");

  // Arguments nested 100,000 deep: a command that reads no key takes them.
  EXPECT_EQ(shell.js(post_raw("'{\"key\":' + JSON.stringify(KEY) + ',\"kind\":\"invoke\",\"cmd\":\"get_exams\","
                              "\"args\":' + '['.repeat(1e5) + ']'.repeat(1e5) + '}'")),
            json({{"ok", true}, {"body", exams}}));
  expect_still_answering("arguments nested 100,000 deep");
}

// A key that is no string is shown in the log line; one nested deeply must cost no more than any other.
TEST_F(BridgeMisuse, AKeyNestedDeeplyIsDroppedLikeAnyWrongKey) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(shell.js(post_raw("'{\"key\":' + '['.repeat(1e5) + ']'.repeat(1e5) + '}'")), nullptr);
  expect_still_answering("a key nested 100,000 deep");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines_of(log).size(), 1u) << log.substr(0, 1000);
  EXPECT_LT(log.size(), 300u) << log.substr(0, 300);
}

TEST_F(BridgeMisuse, EveryShellAndPluginCommandIsRefused) {
  // Every area and plugin of the access vocabulary and every registered plugin, with the commands the
  // vocabulary names and the usual commands of such areas.
  std::set<std::string> identifiers;
  std::set<std::string> names;
  for (const auto& manifest : shell.app().bridge.access->vocabulary) {
    std::string id = manifest.identifier;
    if (id.starts_with("core:")) id.erase(0, 5);
    identifiers.insert(id);
    for (const auto& permission : manifest.permissions) {
      names.insert(permission.allow.begin(), permission.allow.end());
      names.insert(permission.deny.begin(), permission.deny.end());
    }
  }
  for (const auto& plugin : shell.app().builder.plugins) identifiers.insert(plugin.identifier);
  ASSERT_GE(identifiers.size(), 13u);
  const char* commands[] = {"open",   "execute", "spawn",  "kill",      "message", "ask",    "confirm",
                            "save",   "load",    "get",    "set",       "delete",  "clear",  "close",
                            "create", "destroy", "emit",   "listen",    "unlisten", "show",  "hide",
                            "version", "name",   "exit",   "restart",   "resolve_directory", "set_title",
                            "create_webview_window", "from_bytes", "new", "",   "|",       "open|x"};
  for (const auto& id : identifiers)
    for (const char* command : commands) names.insert("plugin:" + id + "|" + command);
  names.insert({"plugin:", "plugin:|", "plugin:shell", "plugin:SHELL|open", "plugin: shell|open"});

  const json all = shell.js("return await Promise.all(" + json(std::vector<std::string>(names.begin(), names.end())).dump() +
                            ".map((n) => window.__VEXLORA_BRIDGE__.invoke(n, { path: 'https://example.invalid/' })"
                            ".then((v) => ['resolved', n, v], (e) => ['rejected', n, e])));");
  ASSERT_TRUE(all.is_array());
  ASSERT_EQ(all.size(), names.size());
  for (const json& outcome : all) {
    const std::string name = outcome[1];
    EXPECT_EQ(outcome, json::array({"rejected", name, "Command " + name + " not allowed by ACL"})) << name;
  }
  expect_still_answering("every shell and plugin command");
}

// The window never goes to another origin by itself (the shell refuses such navigation); a page of another
// origin shown in it by other means gets the bridge script too, and every call from it is refused.
TEST_F(BridgeMisuse, CallsFromAPageOfAnotherOriginAreRefused) {
  LoadWatch loaded(shell.view());
  vexlora::shell::gtk::allow_navigation(shell.app(), "https://elsewhere.invalid/page");
  webkit_web_view_load_alternate_html(shell.view(), "<html><body>elsewhere</body></html>",
                                      "https://elsewhere.invalid/page", nullptr);
  ASSERT_TRUE(shell.pump_until([&] { return loaded.finished; }));
  EXPECT_STREQ(webkit_web_view_get_uri(shell.view()), "https://elsewhere.invalid/page");
  ASSERT_EQ(shell.js("return document.body.textContent;"), "elsewhere");
  ASSERT_EQ(shell.js("return typeof window.__VEXLORA_BRIDGE__;"), "object");

  for (std::string name : {"get_exams", "db_stats", "get_subjects", "plugin:shell|open", "plugin:dialog|message"}) {
    EXPECT_EQ(shell.settle("window.__VEXLORA_BRIDGE__.invoke(" + json(name).dump() + ", { examName: 'JAMB' })"),
              rejected("Command " + name + " not allowed by ACL"))
        << name;
  }
  EXPECT_EQ(shell.settle("confirm('from elsewhere')"), rejected("message boxes are not available to this page"));
  EXPECT_TRUE(shell.open_boxes().empty());

  // Back on the program's own page, the same calls are answered.
  LoadWatch back(shell.view());
  vexlora::shell::gtk::load_page(shell.app(), vexlora::shell::app_page_url("index.html"));
  ASSERT_TRUE(shell.pump_until([&] { return back.finished; }));
  ASSERT_TRUE(shell.wait_until("return document.readyState === 'complete';"));
  EXPECT_EQ(shell.js("return location.href;"), vexlora::shell::app_page_url("index.html"));
  EXPECT_EQ(shell.settle("window.__VEXLORA_BRIDGE__.invoke('get_exams')"), resolved(exams));
  expect_still_answering("a page of another origin");
}

// The bridge serialises each request in the page's own world, so nothing that page script can hook on the
// way (a toJSON on every object, a type check of the values) may ever be handed the request with its key.
TEST_F(BridgeMisuse, TheInvokeKeyCannotBeReadWhileARequestIsSerialised) {
  const std::string key = shell.app().builder.invoke_key;
  const json seen = shell.js(R"JS(
    const seen = {};
    const grab = (how) => (value) => {
      if (value && typeof value === 'object' && typeof value.key === 'string') seen[how] = value.key;
    };
    Object.defineProperty(Object.prototype, 'toJSON', {
      configurable: true, get() { grab('toJSON')(this); return undefined; } });
    Object.defineProperty(Map, Symbol.hasInstance, {
      configurable: true, value: (value) => { grab('instanceof')(value); return false; } });
    try {
      await window.__VEXLORA_BRIDGE__.invoke('get_exams', { examName: 'JAMB' });
    } finally {
      delete Object.prototype.toJSON;
      delete Map[Symbol.hasInstance];
    }
    return seen;
  )JS");
  EXPECT_EQ(seen, json::object()) << "the page read the key " << key;
  expect_still_answering("hooks on the request's serialisation");
}

}  // namespace
