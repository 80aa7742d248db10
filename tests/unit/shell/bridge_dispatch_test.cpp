/*
 * Tests handle_page_message on a BridgeEndpoint set up with this run's key, an access config, the
 * application's handler, a plugin list and a message-box presenter. A message whose key does not
 * match is only logged. Every other message gets one reply through the callback, an {"ok","body"}
 * envelope that comes from the handler, from the plugin named in "plugin:<id>|<cmd>", from a
 * refusal by the access rules, or from the presenter's answer. The handlers are plain functions,
 * so they record into the global Seen, which SetUp clears before each test. The last test checks
 * make_builder's defaults and that register_plugin keeps order.
 */
#include "shell/bridge_dispatch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/builder.hpp"

namespace {

using namespace vexlora::shell;
using nlohmann::json;

const std::string key = "00112233445566778899aabbccddeeff";
// Window label and the shell's own page address; with the same label but a foreign address,
// application commands are refused.
const CallOrigin own_page{"main", "vexlora://localhost/index.html"};

struct Seen {
  std::vector<std::string> app_calls;
  std::vector<json> payloads;
  std::vector<std::string> plugin_calls;
  std::vector<MessageBoxRequest> boxes;
  std::vector<MessageBoxAnswer> answers;
};
Seen seen;

// The application's handler: answers its own names and, for the fault cases, answers twice or answers
// and still says it did not handle the call.
bool app_handler(CommandCall call) {
  // std::get throws if the payload holds another alternative, so these tests rely on the arguments
  // arriving as json.
  seen.app_calls.push_back(call.name);
  seen.payloads.push_back(std::get<json>(call.payload));
  if (call.name == "get_exams") {
    call.responder.resolve(R"([{"exam_id":1,"exam_name":"JAMB"}])");
    return true;
  }
  // Only the first answer reaches the page; the later reject is dropped.
  if (call.name == "answers_twice") {
    call.responder.resolve("1");
    call.responder.reject("\"second\"");
    return true;
  }
  // Having answered, the call is not reported as unknown even though the handler returns false.
  if (call.name == "answers_then_declines") {
    call.responder.reject("\"answered\"");
    return false;
  }
  // The dispatcher then replies "Command <name> not found".
  return false;  // released unanswered
}

bool plugin_handler(CommandCall call) {
  seen.plugin_calls.push_back(call.name);
  call.responder.resolve("\"opened\"");
  return true;
}

class BridgeDispatch : public testing::Test {
 protected:
  AccessConfig access;
  // The store plugin has no handler, so a granted store call still ends as not found. "shell" is
  // built here with an empty page script and plugin_handler.
  std::vector<Plugin> plugins{store_plugin(), Plugin{"shell", "", plugin_handler}, dialog_plugin()};
  BridgeEndpoint bridge;
  std::vector<std::string> replies;

  void SetUp() override {
    seen = {};
    bridge.invoke_key = key;
    // The endpoint points at the fixture's own access config, so grants added inside a test apply
    // to later messages.
    bridge.access = &access;
    bridge.app_commands = app_handler;
    bridge.plugins = plugins;
    // Each answer callback is kept uncalled, so a test decides when, and in which order, the boxes
    // close.
    bridge.present_box = [](const MessageBoxRequest& request, MessageBoxAnswer answer) {
      seen.boxes.push_back(request);
      seen.answers.push_back(std::move(answer));
    };
  }

  void send(json body, const CallOrigin& origin = own_page) {
    // The right key is added unless the body brings its own, as the wrong-key test does.
    if (!body.contains("key")) body["key"] = key;
    handle_page_message(bridge, body.dump(), origin, WebViewRef{}, [this](std::string r) { replies.push_back(r); });
  }
  void invoke(const std::string& name, json args = json::object(), const CallOrigin& origin = own_page) {
    send({{"kind", "invoke"}, {"cmd", name}, {"args", std::move(args)}}, origin);
  }
};

// The handler's text is placed raw as the envelope body, not quoted again.
TEST_F(BridgeDispatch, ApplicationCommandsReachTheHandlerWithTheirPayloadAndReplyOnce) {
  invoke("get_exams", {{"examName", "JAMB"}});
  EXPECT_EQ(replies, std::vector<std::string>{R"({"ok":true,"body":[{"exam_id":1,"exam_name":"JAMB"}]})"});
  EXPECT_EQ(seen.app_calls, std::vector<std::string>{"get_exams"});
  ASSERT_EQ(seen.payloads.size(), 1u);
  EXPECT_EQ(seen.payloads[0], json({{"examName", "JAMB"}}));
}

TEST_F(BridgeDispatch, EveryRouteRepliesExactlyOnce) {
  struct Case {
    std::string name;
    std::string reply;
  };
  // An unknown name, and a name with a quote that comes back escaped inside the JSON string.
  const std::vector<Case> cases = {
      {"get_exam", R"({"ok":false,"body":"Command get_exam not found"})"},
      {"answers_twice", R"({"ok":true,"body":1})"},
      {"answers_then_declines", R"({"ok":false,"body":"answered"})"},
      {"na\"me", R"({"ok":false,"body":"Command na\"me not found"})"},
  };
  for (const auto& c : cases) {
    replies.clear();
    invoke(c.name);
    EXPECT_EQ(replies, std::vector<std::string>{c.reply}) << c.name;
  }
}

TEST_F(BridgeDispatch, PluginCommandsAreRefusedBeforeAnyHandlerUnlessGranted) {
  // All four are refused by the access rules before any lookup: "plugin:window|close" names no
  // registered plugin and still gets the refusal rather than not found.
  for (const std::string name : {"plugin:shell|open", "plugin:dialog|message", "plugin:store|get", "plugin:window|close"}) {
    replies.clear();
    invoke(name, {{"path", "https://example.org"}});
    const std::string refusal = R"({"ok":false,"body":"Command )" + name + R"( not allowed by ACL"})";
    EXPECT_EQ(replies, std::vector<std::string>{refusal}) << name;
  }
  EXPECT_TRUE(seen.app_calls.empty());
  EXPECT_TRUE(seen.plugin_calls.empty());

  // A grant is what opens the door: then the call goes to its plugin, never to the application's handler.
  access.table.allowed_commands["plugin:shell|open"] = {CallScope{{"main"}, true, {}}};
  access.table.allowed_commands["plugin:store|get"] = {CallScope{{"main"}, true, {}}};
  replies.clear();
  invoke("plugin:shell|open");
  invoke("plugin:store|get");  // the store has no handler
  EXPECT_EQ(replies, (std::vector<std::string>{R"({"ok":true,"body":"opened"})",
                                               R"({"ok":false,"body":"Command plugin:store|get not found"})"}));
  EXPECT_EQ(seen.plugin_calls, std::vector<std::string>{"plugin:shell|open"});
  EXPECT_TRUE(seen.app_calls.empty());
}

TEST_F(BridgeDispatch, ApplicationCommandsFromAnotherPageAreRefused) {
  // Same window label, foreign address: refused before the handler runs.
  invoke("get_exams", json::object(), {"main", "https://example.org/"});
  EXPECT_EQ(replies, std::vector<std::string>{R"({"ok":false,"body":"Command get_exams not allowed by ACL"})"});
  EXPECT_TRUE(seen.app_calls.empty());
}

TEST_F(BridgeDispatch, AWrongKeyGetsNoReplyAndOneLineThatKeepsTheKeySecret) {
  // The second key differs from the real one only in its last character, so matching must compare
  // the whole key.
  for (const json& body : {json{{"key", "guess"}, {"kind", "invoke"}, {"cmd", "get_exams"}},
                           json{{"key", key.substr(0, 31) + "0"}, {"kind", "invoke"}, {"cmd", "get_exams"}}}) {
    testing::internal::CaptureStderr();
    send(body);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(seen.app_calls.empty());
    // One log line holds "did not match" and the received key in JSON form, and never the real
    // key.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(log.back(), '\n');
    EXPECT_NE(log.find("did not match"), std::string::npos) << log;
    EXPECT_NE(log.find(json(body["key"]).dump()), std::string::npos) << log;
    EXPECT_EQ(log.find(key), std::string::npos) << log;
  }
}

TEST_F(BridgeDispatch, AnUnreadableCallWithTheRightKeyIsRejectedOnceWithoutALogLine) {
  // Text that is no JSON, and JSON that is no request.
  for (const std::string& text :
       {R"({"key":")" + key + R"(","kind":"invoke","cmd":"get_exams","args":{"a":"\ud800"}})",
        json{{"key", key}, {"cmd", "get_exams"}}.dump(), json{{"key", key}, {"kind", "invoke"}, {"cmd", 5}}.dump()}) {
    replies.clear();
    testing::internal::CaptureStderr();
    handle_page_message(bridge, text, own_page, WebViewRef{}, [this](std::string r) { replies.push_back(r); });
    // With the right key, an unusable call is answered rather than logged: stderr stays empty and
    // one rejection starting "invalid request: " goes back.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << text;
    ASSERT_EQ(replies.size(), 1u) << text;
    const json reply = json::parse(replies[0]);
    EXPECT_EQ(reply["ok"], false) << text;
    ASSERT_TRUE(reply["body"].is_string()) << text;
    EXPECT_TRUE(reply["body"].get<std::string>().starts_with("invalid request: ")) << reply;
  }
  EXPECT_TRUE(seen.app_calls.empty());
  EXPECT_TRUE(seen.boxes.empty());
}

TEST_F(BridgeDispatch, MessageBoxesAreAnsweredWhenTheyClose) {
  send({{"kind", "message-box"}, {"style", "confirm"}, {"text", "Submit?"}});
  send({{"kind", "message-box"}, {"style", "alert"}, {"text", "Time's up"}});
  ASSERT_EQ(seen.boxes.size(), 2u);
  EXPECT_EQ(seen.boxes[0].text, "Submit?");
  EXPECT_EQ(seen.boxes[1].style, MessageBoxStyle::alert);
  EXPECT_TRUE(replies.empty()) << "nothing is answered while the boxes are open";

  // Replies go out in the order the boxes close, not the order they opened, and the body is the
  // boolean given.
  seen.answers[1](false);
  seen.answers[0](true);
  seen.answers[0](false);  // a second answer is ignored
  EXPECT_EQ(replies, (std::vector<std::string>{R"({"ok":true,"body":false})", R"({"ok":true,"body":true})"}));
}

TEST_F(BridgeDispatch, AMessageBoxThatCannotBeShownRejectsWithItsReason) {
  bridge.present_box = [](const MessageBoxRequest&, MessageBoxAnswer answer) {
    // The presenter fails at once, so the call rejects with its reason as a JSON string.
    answer(std::unexpected(std::string("no window")));
  };
  send({{"kind", "message-box"}, {"style", "confirm"}, {"text", "Submit?"}});
  EXPECT_EQ(replies, std::vector<std::string>{R"({"ok":false,"body":"no window"})"});

  replies.clear();
  // From another page the call still settles with one rejection; only its ok:false start is
  // checked.
  send({{"kind", "message-box"}, {"style", "confirm"}, {"text", "Submit?"}}, {"main", "https://example.org/"});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(replies[0].starts_with(R"({"ok":false,)")) << replies[0];
}

TEST(Builder, StartsWithTheShellsDefaultsAndKeepsRegistrationOrder) {
  // make_builder starts with no plugins, a setup hook, and a command handler that declines every
  // call. It also gives each builder a fresh 32-character invoke key.
  Builder builder = make_builder();
  EXPECT_TRUE(builder.plugins.empty());
  ASSERT_NE(builder.setup_hook, nullptr);
  ASSERT_NE(builder.command_handler, nullptr);
  EXPECT_FALSE(builder.command_handler(CommandCall{"get_exams", json::object(), {}, {}, {}, {}}));
  EXPECT_EQ(builder.invoke_key.size(), 32u);
  EXPECT_NE(make_builder().invoke_key, builder.invoke_key);

  // register_plugin appends, so plugins keep registration order; of the three, only the store has
  // no page script.
  register_plugin(builder, store_plugin());
  register_plugin(builder, shell_plugin());
  register_plugin(builder, dialog_plugin());
  std::vector<std::string> order;
  for (const auto& p : builder.plugins) order.push_back(p.identifier);
  EXPECT_EQ(order, (std::vector<std::string>{"store", "shell", "dialog"}));
  EXPECT_TRUE(builder.plugins[0].page_script.empty());
  EXPECT_FALSE(builder.plugins[1].page_script.empty());
  EXPECT_FALSE(builder.plugins[2].page_script.empty());
}

}  // namespace
