#include "shell/bridge_protocol.hpp"

#include <optional>

#include "shell/invoke_key.hpp"

namespace vexlora::shell {
namespace {

using nlohmann::json;

// Enough to recognise a key in the log, short enough that a hostile page cannot flood it.
constexpr std::size_t shown_key_limit = 64;

std::string shown(const json& value) {
  // Arrays and objects are only named: writing a nested value recurses, and a page can nest it deep
  // enough to overflow the stack.
  if (value.is_structured()) return std::string("an ") + (value.is_array() ? "array" : "object");
  std::string text = value.dump(-1, ' ', true, json::error_handler_t::replace);
  if (text.size() > shown_key_limit) {
    text.resize(shown_key_limit);
    text += "...";
  }
  return text;
}

const json* member(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::unexpected<DroppedMessage> mismatch(std::string received) {
  return std::unexpected(DroppedMessage{std::move(received)});
}

UnreadableRequest invalid(std::string_view why) { return UnreadableRequest{"invalid request: " + std::string(why)}; }

// The text of a request's member, or why there is none.
std::expected<const std::string*, std::string> text_member(const json& request, const char* name) {
  const json* value = member(request, name);
  if (!value) return std::unexpected(std::string("no `") + name + "`");
  if (!value->is_string()) return std::unexpected(std::string("`") + name + "` is not a string");
  return &value->get_ref<const std::string&>();
}

// The key of a message that does not parse as a whole, when it opens the message the way the bridge writes
// it: {"key":"<key>",... The key is read as a JSON string on its own.
std::optional<std::string> leading_key(std::string_view message) {
  constexpr std::string_view opening = R"({"key":")";
  if (!message.starts_with(opening)) return std::nullopt;
  std::size_t end = opening.size();
  while (end < message.size() && message[end] != '"') end += message[end] == '\\' ? 2 : 1;
  if (end >= message.size()) return std::nullopt;
  json key = json::parse(message.substr(opening.size() - 1, end - opening.size() + 2), nullptr, false);
  if (!key.is_string()) return std::nullopt;
  return key.get<std::string>();
}

// Why a text is no JSON, in the parser's words without its exception label.
struct ParseFailure : nlohmann::json_sax<json> {
  std::string reason = "not valid JSON";
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    std::string_view text = error.what();
    if (auto label_end = text.find("] "); text.starts_with("[json.exception.") && label_end != text.npos)
      text.remove_prefix(label_end + 2);
    reason = text;
    return false;
  }
};

UnreadableRequest unreadable(std::string_view message) {
  ParseFailure failure;
  json::sax_parse(message, &failure);
  return invalid(failure.reason);
}

}  // namespace

std::expected<BridgeRequest, DroppedMessage> read_page_message(std::string_view message,
                                                               std::string_view invoke_key) {
  json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    auto key = leading_key(message);
    if (!key || !invoke_key_matches(invoke_key, *key)) return mismatch("none");
    return unreadable(message);
  }
  if (!parsed.is_object()) return mismatch("none");
  const json* key = member(parsed, "key");
  if (!key) return mismatch("none");
  if (!key->is_string()) return mismatch(shown(*key));
  if (!invoke_key_matches(invoke_key, key->get_ref<const std::string&>())) return mismatch(shown(*key));

  auto kind = text_member(parsed, "kind");
  if (!kind) return invalid(kind.error());

  if (**kind == "invoke") {
    auto cmd = text_member(parsed, "cmd");
    if (!cmd) return invalid(cmd.error());
    InvokeRequest request{**cmd, json::object()};
    if (auto args = parsed.find("args"); args != parsed.end()) request.args = std::move(*args);
    return request;
  }
  if (**kind == "message-box") {
    auto style = text_member(parsed, "style");
    if (!style) return invalid(style.error());
    auto text = text_member(parsed, "text");
    if (!text) return invalid(text.error());
    if (**style == "alert") return MessageBoxRequest{MessageBoxStyle::alert, **text};
    if (**style == "confirm") return MessageBoxRequest{MessageBoxStyle::confirm, **text};
    return invalid("unknown `style`");
  }
  return invalid("unknown `kind`");
}

std::string reply_envelope(const Reply& reply) {
  std::string text;
  text.reserve(reply.body.size() + 24);
  text += reply.ok ? R"({"ok":true,"body":)" : R"({"ok":false,"body":)";
  text += reply.body.empty() ? std::string_view("null") : std::string_view(reply.body);
  text += '}';
  return text;
}

std::string json_string(std::string_view text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vexlora::shell
