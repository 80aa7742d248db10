#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vexlora::shell::gtk {

// Ctrl with "+" (or "="), "-" and "0", on the main or the number keys, zooms the page in, out and back to
// 100 % in the usual browser steps. WebKitGTK binds no zoom keys of its own. The keys do not reach the page.
void bind_zoom_keys(GtkWindow* window, WebKitWebView* view);

}  // namespace vexlora::shell::gtk
