/*
 * Gives the X window id of a widget, or UINT64_MAX when it is unrealized or not on X11.
 */
#include "scenario/x_window_id.hpp"

#include <gdk/gdkx.h>

namespace vexlora::scenario {

std::uint64_t x_window_id(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || !GDK_IS_X11_WINDOW(window)) return UINT64_MAX;
  return gdk_x11_window_get_xid(window);
}

}  // namespace vexlora::scenario
