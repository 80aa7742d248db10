#pragma once
// The page bridge's wire format. The page posts one JSON text per request over the web view's message channel:
//   {"key":"<invoke key>","kind":"invoke","cmd":"<name>","args":<JSON value>}
//   {"key":"<invoke key>","kind":"message-box","style":"alert"|"confirm","text":"<text>"}
// and the reply to each is one JSON text: {"ok":true,"body":<JSON>} or {"ok":false,"body":<JSON>}.

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/command_call.hpp"

namespace vexlora::shell {

// Name of the web view's message channel that carries the requests.
inline constexpr std::string_view bridge_channel = "vexlora";
// The frozen global through which page script reaches `invoke`.
inline constexpr std::string_view bridge_global = "__VEXLORA_BRIDGE__";

struct InvokeRequest {
  std::string name;
  nlohmann::json args;  // {} when the page sent none
};

enum class MessageBoxStyle { alert, confirm };

struct MessageBoxRequest {
  MessageBoxStyle style = MessageBoxStyle::alert;
  std::string text;
};

// A message that carries this run's key but cannot be read as a request: its text is no JSON that can be
// read (the page's serialiser writes a lone surrogate as "\ud800"), or it lacks a member of a request or
// has one of the wrong type or value. Only the bridge knows the key, so it is still a call of the page's,
// and it gets an answer.
struct UnreadableRequest {
  std::string reason;  // the rejection text
};

using BridgeRequest = std::variant<InvokeRequest, MessageBoxRequest, UnreadableRequest>;

// A message dropped because it does not carry this run's key.
struct DroppedMessage {
  std::string received_key;  // for the log line: the key as received, quoted and shortened, or "none"
};

// Reads one message; never throws. A message whose key is missing or differs from `invoke_key` is dropped;
// so is one that is not JSON, unless it opens with this run's key as the bridge writes it. Every other
// message with this run's key is a request, readable or not.
std::expected<BridgeRequest, DroppedMessage> read_page_message(std::string_view message,
                                                               std::string_view invoke_key);

// The reply text for the page.
std::string reply_envelope(const Reply& reply);

// `text` as a JSON string value; invalid UTF-8 is replaced, never thrown on.
std::string json_string(std::string_view text);

}  // namespace vexlora::shell
