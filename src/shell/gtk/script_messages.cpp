#include "shell/gtk/script_messages.hpp"

#include <memory>
#include <string>

#include "shell/bridge_protocol.hpp"
#include "shell/bridge_script.hpp"
#include "shell/gtk/callback_guard.hpp"

namespace vexlora::shell::gtk {
namespace {

// Keeps the page's pending promise and the script context alive until the reply goes out, which for a
// message box is only when the box closes.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(static_cast<JSCContext*>(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply); }

  void send(const std::string& envelope) {
    GObjectPtr<JSCValue> value{jsc_value_new_string(context.get(), envelope.c_str())};
    webkit_script_message_reply_return_value(reply, value.get());
  }
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  App& app = *static_cast<App*>(data);
  guarded(app, [&] {
    // Anything but a string is not one of the bridge's requests; it goes through the key check all the same,
    // so it gets dropped with its log line.
    std::string message;
    if (jsc_value_is_string(value)) {
      GCharsPtr text{jsc_value_to_string(value)};
      if (text) message = text.get();
    }
    CallOrigin origin;
    origin.window_label = app.window_config ? app.window_config->label : std::string();
    if (app.view) {
      const char* uri = webkit_web_view_get_uri(app.view);
      origin.url = uri ? uri : "";
    }
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    handle_page_message(app.bridge, message, origin, WebViewRef{app.view},
                        [pending](std::string envelope) { pending->send(envelope); });
  });
  return TRUE;
}

}  // namespace

bool install_bridge(App& app) {
  WebKitUserContentManager* ucm = app.user_content.get();
  const std::string channel{bridge_channel};
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(ucm, channel.c_str(), nullptr))
    return false;
  g_signal_connect(ucm, ("script-message-with-reply-received::" + channel).c_str(),
                   G_CALLBACK(on_script_message), &app);

  std::string source = bridge_page_script(app.builder.invoke_key, app.builder.plugins);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  return true;
}

}  // namespace vexlora::shell::gtk
