/*
 * Builds the GTK App from its context and builder and wires the bridge to them; the destructor
 * removes the window first.
 */
#include "shell/gtk/app_state.hpp"

#include <utility>

#include "shell/application.hpp"
#include "shell/gtk/message_dialog.hpp"

namespace vexlora::shell {

App::App(config::AppContext ctx, Builder b) : context(std::move(ctx)), builder(std::move(b)) {
  bridge.invoke_key = builder.invoke_key;
  // A pointer into this object's context, which is why App must not move.
  bridge.access = &context.access;
  bridge.app_commands = builder.command_handler;
  bridge.plugins = builder.plugins;
  bridge.present_box = [this](const MessageBoxRequest& request, MessageBoxAnswer answer) {
    gtk::present_message_box(*this, request, std::move(answer));
  };
  // Exists before build_app installs the bridge on it.
  user_content.reset(webkit_user_content_manager_new());
}

App::~App() {
  // The window's "destroy" handler still reads this object, so the window goes first.
  if (window) gtk_widget_destroy(window);
}

void AppDeleter::operator()(App* app) const noexcept { delete app; }

}  // namespace vexlora::shell
