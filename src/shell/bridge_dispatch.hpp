#pragma once
// The native end of the page bridge: one message in, at most one reply out. Backend-neutral, so that the
// whole protocol can be exercised without a web view.

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "shell/access_check.hpp"
#include "shell/access_config.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/command_call.hpp"
#include "shell/plugin.hpp"

namespace vexlora::shell {

// Sends the reply text to the page. Called at most once per message.
using ReplySink = std::function<void(std::string envelope)>;

// The user's answer: true for OK, false for Cancel or a box closed without a choice; an error when no
// box could be shown.
using MessageBoxAnswer = std::function<void(std::expected<bool, std::string>)>;
// Shows the box without waiting for it and calls the answer when it closes.
using MessageBoxPresenter = std::function<void(const MessageBoxRequest&, MessageBoxAnswer)>;

struct BridgeEndpoint {
  std::string invoke_key;
  const AccessConfig* access = nullptr;
  CommandHandler app_commands = nullptr;
  std::span<const Plugin> plugins;
  MessageBoxPresenter present_box;
};

// Handles one message from the page: drops it (no reply) when its key is wrong, with one line on standard
// error that never shows the expected key; otherwise checks access and routes it to the command handler,
// a plugin, or the message boxes.
void handle_page_message(const BridgeEndpoint& bridge, std::string_view message, const CallOrigin& origin,
                         WebViewRef webview, ReplySink reply);

}  // namespace vexlora::shell
