#pragma once

#include <expected>

#include "shell/app.hpp"
#include "shell/gtk/app_state.hpp"

namespace vexlora::shell::gtk {

// Creates the configured window with its web view (not yet loading) and shows it. Refuses a configuration
// it cannot honour: a window without a label, a size that is not positive, a page that is not on the
// application's own origin, an unknown theme, a colour or proxy URL that does not parse, a parent window.
std::expected<void, ShellError> create_window(App& app, const config::WindowConfig& config);

// The URL the window's web view loads: its page on the application's own origin.
std::string window_page_url(const config::WindowConfig& config);

}  // namespace vexlora::shell::gtk
