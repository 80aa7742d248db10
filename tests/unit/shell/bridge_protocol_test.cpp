/*
 * Tests read_page_message, which reads raw page text against this run's key. It returns either a
 * mismatch error holding a printable form of the received key, or one of three requests:
 * InvokeRequest, MessageBoxRequest, or UnreadableRequest with an "invalid request: " reason when
 * the text carries the right key but cannot be used. Also checks reply_envelope and json_string,
 * which build the reply text, and make_invoke_key with invoke_key_matches.
 */
#include "shell/bridge_protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/invoke_key.hpp"

namespace {

using namespace vexlora::shell;
using nlohmann::json;

const std::string key = "0123456789abcdef0123456789abcdef";

// Sets the run's key on any body, replacing one already there.
std::string message(json body) {
  body["key"] = key;
  return body.dump();
}

TEST(PageMessage, ReadsInvokeRequestsWithTheirArguments) {
  struct Case {
    std::string text;
    std::string name;
    json args;
  };
  // args are kept as sent, including arrays, null and the largest unsigned 64-bit value. A missing
  // args becomes an empty object, and an empty cmd is still read as a name.
  const std::vector<Case> cases = {
      {message({{"kind", "invoke"}, {"cmd", "get_years"}, {"args", {{"subjectId", 12}}}}), "get_years",
       {{"subjectId", 12}}},
      {message({{"kind", "invoke"}, {"cmd", "db_stats"}}), "db_stats", json::object()},
      {message({{"kind", "invoke"}, {"cmd", "get_exams"}, {"args", json::array({1, 2})}}), "get_exams",
       json::array({1, 2})},
      {message({{"kind", "invoke"}, {"cmd", "get_exams"}, {"args", nullptr}}), "get_exams", nullptr},
      {message({{"kind", "invoke"}, {"cmd", ""}, {"args", {{"big", 18446744073709551615ull}}}}), "",
       {{"big", 18446744073709551615ull}}},
  };
  for (const auto& c : cases) {
    auto read = read_page_message(c.text, key);
    ASSERT_TRUE(read.has_value()) << c.text;
    const auto* invoke = std::get_if<InvokeRequest>(&*read);
    ASSERT_NE(invoke, nullptr) << c.text;
    EXPECT_EQ(invoke->name, c.name);
    EXPECT_EQ(invoke->args, c.args) << c.text;
  }
}

TEST(PageMessage, ReadsMessageBoxRequests) {
  auto alert = read_page_message(message({{"kind", "message-box"}, {"style", "alert"}, {"text", "Time's up"}}), key);
  ASSERT_TRUE(alert.has_value());
  auto* a = std::get_if<MessageBoxRequest>(&*alert);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->style, MessageBoxStyle::alert);
  EXPECT_EQ(a->text, "Time's up");

  // An empty text is accepted as the box text.
  auto confirm = read_page_message(message({{"kind", "message-box"}, {"style", "confirm"}, {"text", ""}}), key);
  ASSERT_TRUE(confirm.has_value());
  EXPECT_EQ(std::get<MessageBoxRequest>(*confirm).style, MessageBoxStyle::confirm);
}

TEST(PageMessage, WithoutThisRunsKeyIsAMismatchShowingOnlyWhatWasReceived) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::string long_key(200, 'k');
  // The shown value is "none" when the text is no JSON object or has no "key". Otherwise it is the
  // key's JSON form, with control characters escaped. A longer form is cut after its first 64
  // characters and followed by "...".
  const std::vector<Case> cases = {
      {"not json", "none"},
      {"", "none"},
      {"[1,2]", "none"},
      {"42", "none"},
      {R"({"kind":"invoke","cmd":"get_exams"})", "none"},
      {R"({"key":7,"kind":"invoke","cmd":"get_exams"})", "7"},
      {R"({"key":null})", "null"},
      {json{{"key", key.substr(1)}, {"kind", "invoke"}, {"cmd", "x"}}.dump(), "\"" + key.substr(1) + "\""},
      {json{{"key", key + "0"}, {"kind", "invoke"}, {"cmd", "x"}}.dump(), "\"" + key + "0\""},
      {json{{"key", "\x1b[2Jbad\n"}}.dump(), "\"\\u001b[2Jbad\\n\""},
      {json{{"key", long_key}}.dump(), "\"" + long_key.substr(0, 63) + "..."},
  };
  for (const auto& c : cases) {
    auto read = read_page_message(c.text, key);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error().received_key, c.shown) << c.text;
    // Unless the text itself contains the real key, the shown value must not reveal it.
    if (c.text.find(key) == std::string::npos) {
      EXPECT_EQ(read.error().received_key.find(key), std::string::npos);
    }
  }
}

// A message with this run's key is the bridge's, even when it is no request: it is answered (rejected)
// with what is wrong, so that the call settles.
TEST(PageMessage, WithTheRightKeyButNoRequestIsARequestToReject) {
  struct Case {
    json body;
    std::string reason;
  };
  // Each missing or mistyped field has its own reason, and a null cmd counts as not a string.
  const std::vector<Case> cases = {
      {{{"cmd", "get_exams"}}, "no `kind`"},
      {{{"kind", 5}, {"cmd", "get_exams"}}, "`kind` is not a string"},
      {{{"kind", "fetch"}}, "unknown `kind`"},
      {{{"kind", "invoke"}}, "no `cmd`"},
      {{{"kind", "invoke"}, {"cmd", 5}}, "`cmd` is not a string"},
      {{{"kind", "invoke"}, {"cmd", nullptr}}, "`cmd` is not a string"},
      {{{"kind", "message-box"}, {"text", "x"}}, "no `style`"},
      {{{"kind", "message-box"}, {"style", "prompt"}, {"text", "x"}}, "unknown `style`"},
      {{{"kind", "message-box"}, {"style", "alert"}}, "no `text`"},
      {{{"kind", "message-box"}, {"style", "alert"}, {"text", 3}}, "`text` is not a string"},
  };
  for (const auto& c : cases) {
    auto read = read_page_message(message(c.body), key);
    ASSERT_TRUE(read.has_value()) << c.body.dump();
    const auto* unreadable = std::get_if<UnreadableRequest>(&*read);
    ASSERT_NE(unreadable, nullptr) << c.body.dump();
    EXPECT_EQ(unreadable->reason, "invalid request: " + c.reason) << c.body.dump();
  }
}

// Only the bridge knows the key, and it writes the key first; what follows may still be JSON that no strict
// parser reads. Such a call is answered (rejected), not taken for a stranger's message.
TEST(PageMessage, WithTheRightKeyButUnreadableIsARequestToReject) {
  // The exact prefix the bridge writes; texts starting with it are answered even when the rest
  // fails strict parsing.
  const std::string opening = R"({"key":")" + key + R"(","kind":"invoke","cmd":)";
  struct Case {
    std::string text;
    std::string reason;  // a part of the rejection text
  };
  const std::vector<Case> cases = {
      {opening + R"("get_subjects","args":{"examName":"\ud800"}})", "surrogate U+D800..U+DBFF"},
      {opening + R"("get_exams\udfff"})", "surrogate"},
      {opening + R"("get_years","args":{"subjectId":1e400}})", "number overflow parsing '1e400'"},
      {opening + R"("get_exams")", "unexpected end of input"},
      {R"({"key":")" + key + R"(","kind":"message-box","style":"confirm","text":"\ud83d"})", "surrogate"},
  };
  for (const auto& c : cases) {
    auto read = read_page_message(c.text, key);
    ASSERT_TRUE(read.has_value()) << c.text;
    const auto* unreadable = std::get_if<UnreadableRequest>(&*read);
    ASSERT_NE(unreadable, nullptr) << c.text;
    // The reason carries the parser's own message, such as a lone surrogate or an overflowing
    // number, without the library's exception name.
    EXPECT_TRUE(unreadable->reason.starts_with("invalid request: ")) << unreadable->reason;
    EXPECT_NE(unreadable->reason.find(c.reason), std::string::npos) << unreadable->reason;
    EXPECT_EQ(unreadable->reason.find("json.exception"), std::string::npos) << unreadable->reason;
  }

  // Without this run's key up front, the same texts are strangers' messages.
  const std::string wrong = "f" + key.substr(1);
  // The key counts only as the first member, as the exact 32 characters with no escape inside,
  // closed by a quote. A wrong first character, a key after "kind", a key cut short by an escape,
  // text ending after the key, or a backslash after it all make the text foreign.
  for (const std::string& text :
       {R"({"key":")" + wrong + R"(","cmd":"\ud800"})", R"({"kind":"invoke","key":")" + key + R"(","cmd":"\ud800"})",
        R"({"key":")" + key.substr(0, 31) + R"(\ud800","cmd":"x"})", R"({"key":")" + key, R"({"key":")" + key + "\\"}) {
    auto read = read_page_message(text, key);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error().received_key, "none") << text;
  }
}

TEST(Reply, IsOneEnvelopeAroundTheBody) {
  // The body text is inserted raw, and an empty body becomes null.
  EXPECT_EQ(reply_envelope(Reply{true, R"([{"exam_id":1}])"}), R"({"ok":true,"body":[{"exam_id":1}]})");
  EXPECT_EQ(reply_envelope(Reply{false, R"("Command x not found")"}), R"({"ok":false,"body":"Command x not found"})");
  EXPECT_EQ(reply_envelope(Reply{true, ""}), R"({"ok":true,"body":null})");
  // Whatever JSON the body holds parses back unchanged from the envelope.
  for (const auto& body : {std::string(R"({"a":[1,2,{"b":null}]})"), std::string("true"), std::string("\"é\"")})
    EXPECT_EQ(json::parse(reply_envelope(Reply{true, body}))["body"], json::parse(body));
}

TEST(Reply, JsonStringsEscapeAndNeverThrowOnBadUtf8) {
  // Quotes, backslashes and newlines are escaped. Non-ASCII UTF-8 passes through, and an invalid
  // byte becomes U+FFFD rather than throwing.
  EXPECT_EQ(json_string("Command a\"b\\c\n not found"), R"("Command a\"b\\c\n not found")");
  EXPECT_EQ(json_string("Ölçü"), "\"Ölçü\"");
  EXPECT_EQ(json_string("bad \xff byte"), "\"bad \xef\xbf\xbd byte\"");
}

TEST(InvokeKey, Is128RandomBitsInHexAndComparedWhole) {
  const std::string a = make_invoke_key();
  const std::string b = make_invoke_key();
  // Thirty-two lowercase hex digits, and two calls give different keys.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(invoke_key_matches(a, a));
  EXPECT_FALSE(invoke_key_matches(a, b));
  // Neither a prefix nor an extension of the key matches, and neither does an empty string.
  EXPECT_FALSE(invoke_key_matches(a, a.substr(0, 31)));
  EXPECT_FALSE(invoke_key_matches(a, a + "0"));
  EXPECT_FALSE(invoke_key_matches(a, ""));
}

}  // namespace
