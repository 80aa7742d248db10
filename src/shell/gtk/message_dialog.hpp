#pragma once

#include "shell/bridge_dispatch.hpp"
#include "shell/gtk/app_state.hpp"

namespace vexlora::shell::gtk {

// Shows a message box for the page, modal to the window but never blocking the loop: the answer comes from
// the dialog's "response" signal.
void present_message_box(App& app, const MessageBoxRequest& request, MessageBoxAnswer answer);

}  // namespace vexlora::shell::gtk
