#pragma once

#include "shell/gtk/app_state.hpp"

namespace vexlora::shell::gtk {

// Registers the bridge's message channel (with reply) on the app's user content manager and adds the bridge
// script at document start in the top frame. False when the channel's name is already taken.
bool install_bridge(App& app);

}  // namespace vexlora::shell::gtk
