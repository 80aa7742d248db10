#pragma once

#include <string>

#include "shell/gtk/app_state.hpp"

namespace vexlora::shell::gtk {

// Keeps the view on the page that the shell loaded: the view makes no navigation that the shell did not
// start itself, so nothing in a question's text (a link, a form, a refresh, a frame) can reload the page,
// take the window elsewhere or open another window, and the student's session and results stay.
void keep_view_on_its_page(App& app, WebKitWebView* view);

// Lets exactly one navigation to `uri` through: the one the caller starts next (a load or a reload).
void allow_navigation(App& app, std::string uri);

// Loads `uri` in the window's view.
void load_page(App& app, const std::string& uri);

}  // namespace vexlora::shell::gtk
