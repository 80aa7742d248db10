#pragma once
// One call of the page into native code, as the command bridge hands it to the command handler.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace vexlora::shell {

// A raw byte payload; the bridge allows one, though no command of ours reads it.
struct BytesPayload {
  std::vector<std::byte> bytes;
};

using Payload = std::variant<nlohmann::json, BytesPayload>;

// What the page's promise settles with: resolved with JSON text, or rejected with a JSON value.
struct Reply {
  bool ok = false;
  std::string body;  // JSON text
};

// Answers one call exactly once. A responder dropped unanswered sends nothing: the bridge keeps its own
// way to reject a call that no handler took.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;

  Responder() = default;
  explicit Responder(Sink sink) : sink_(std::move(sink)) {}
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  void resolve(std::string json_text) { send(Reply{true, std::move(json_text)}); }
  void reject(std::string json_text) { send(Reply{false, std::move(json_text)}); }
  bool answered() const { return !sink_; }

 private:
  void send(Reply reply) {
    if (!sink_) return;
    auto sink = std::exchange(sink_, nullptr);
    sink(std::move(reply));
  }
  Sink sink_;
};

// The bridge's identification of the calling web view; carried, never read by the handler.
struct WebViewRef {
  const void* handle = nullptr;
};

// The access check's verdict for the call, carried along and dropped unread.
struct AccessResolution {
  std::string matched;
};

struct CommandCall {
  std::string name;  // UTF-8, exactly as the page sent it
  Payload payload;
  Responder responder;
  WebViewRef webview;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<AccessResolution> access;
};

// The command handler that the application installs: true when it took and answered the call.
using CommandHandler = bool (*)(CommandCall call);

}  // namespace vexlora::shell
