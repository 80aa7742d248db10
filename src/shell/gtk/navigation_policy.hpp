#pragma once

#include "shell/gtk/app_state.hpp"

namespace vexlora::shell::gtk {

// Keeps the window on the application's own origin: navigations elsewhere and new windows are refused, so a
// link in a question's text cannot take the student's window away.
void keep_view_on_app_origin(App& app, WebKitWebView* view);

}  // namespace vexlora::shell::gtk
