#pragma once

#include "shell/gtk/app_state.hpp"

namespace vexlora::shell::gtk {

// Answers every request of the application's scheme on `context` from the embedded assets, the page with
// its policy header.
void register_app_scheme(App& app, WebKitWebContext* context);

}  // namespace vexlora::shell::gtk
