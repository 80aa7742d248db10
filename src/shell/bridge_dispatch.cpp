/*
 * Routes one page message to its handler and makes sure there is at most one reply.
 * handle_page_message reads the message against the invoke key, and a message with a wrong key is
 * logged and dropped. Otherwise the sink is wrapped in a shared OnceReply that every path answers
 * through. Invoke requests pass the access check and go to the app's or a plugin's command
 * handler, message boxes go to the presenter, and unreadable requests are answered with their
 * reason.
 */
#include "shell/bridge_dispatch.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "shell/page_origin.hpp"

namespace vexlora::shell {
namespace {

// Makes every route answer at most once, whatever the handler does with its responder.
struct OnceReply {
  ReplySink sink;
  void operator()(const Reply& reply) {
    if (!sink) return;
    // The sink is cleared before it is called, so any later reply is ignored, even one sent from
    // inside the send itself.
    auto send = std::exchange(sink, nullptr);
    send(reply_envelope(reply));
  }
};

void log_dropped(const DroppedMessage& dropped) {
  std::string line = "vexlora: dropped a page request: its invoke key did not match (received ";
  line += dropped.received_key;
  line += ")\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string not_found(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not found";
  return text;
}

void handle_invoke_request(const BridgeEndpoint& bridge, InvokeRequest request, const CallOrigin& origin,
                           WebViewRef webview, std::shared_ptr<OnceReply> once) {
  static const AccessConfig no_access;
  // When no access configuration is set, the check runs against an empty one.
  auto verdict = check_access(bridge.access ? *bridge.access : no_access, request.name, origin);
  if (!verdict) {
    (*once)(Reply{false, json_string(verdict.error())});
    return;
  }

  CommandName parts = parse_command_name(request.name);
  CommandHandler handler = bridge.app_commands;
  if (parts.plugin) {
    auto plugin = std::ranges::find(bridge.plugins, parts.identifier, &Plugin::identifier);
    // A plugin name that matches no plugin leaves no handler, which ends in the "not found" reply.
    handler = plugin == bridge.plugins.end() ? nullptr : plugin->commands;
  }

  // Copied because request.name is moved into the call, and the not-found text still needs it.
  std::string name = request.name;
  bool handled = false;
  if (handler) {
    CommandCall call{std::move(request.name), Payload{std::move(request.args)},
                     Responder([once](Reply reply) { (*once)(reply); }), webview, {}, std::move(*verdict)};
    handled = handler(std::move(call));
  }
  // If a handler declines after it has already replied through its responder, nothing more is
  // sent, because OnceReply drops the second reply.
  if (!handled) (*once)(Reply{false, json_string(not_found(name))});
}

void handle_message_box(const BridgeEndpoint& bridge, const MessageBoxRequest& request, const CallOrigin& origin,
                        std::shared_ptr<OnceReply> once) {
  // The boxes belong to the application's page, like a dialog grant for the window "main" alone would.
  if (!is_app_url(origin.url) || origin.window_label != "main" || !bridge.present_box) {
    (*once)(Reply{false, json_string("message boxes are not available to this page")});
    return;
  }
  bridge.present_box(request, [once](std::expected<bool, std::string> answer) {
    // OK and Cancel reach the page as the JSON booleans true and false.
    if (answer)
      (*once)(Reply{true, *answer ? "true" : "false"});
    else
      (*once)(Reply{false, json_string(answer.error())});
  });
}

}  // namespace

void handle_page_message(const BridgeEndpoint& bridge, std::string_view message, const CallOrigin& origin,
                         WebViewRef webview, ReplySink reply) {
  auto request = read_page_message(message, bridge.invoke_key);
  if (!request) {
    log_dropped(request.error());
    return;
  }
  auto once = std::make_shared<OnceReply>(OnceReply{std::move(reply)});
  if (auto* invoke = std::get_if<InvokeRequest>(&*request))
    handle_invoke_request(bridge, std::move(*invoke), origin, webview, std::move(once));
  else if (auto* box = std::get_if<MessageBoxRequest>(&*request))
    handle_message_box(bridge, *box, origin, std::move(once));
  else
    (*once)(Reply{false, json_string(std::get<UnreadableRequest>(*request).reason)});
}

}  // namespace vexlora::shell
