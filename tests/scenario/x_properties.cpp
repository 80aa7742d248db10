/*
 * Reads two window-manager properties straight from the X server for a shown GTK widget: the
 * functions field of _MOTIF_WM_HINTS and the class part of WM_CLASS. Each function finds the
 * widget's X display and window id through GDK, asks Xlib for the property, copies out the value
 * it needs and frees the Xlib buffer before returning. Both need the widget to have an X11-backed
 * GdkWindow.
 */
#include "scenario/x_properties.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace vexlora::scenario {
namespace {

// Bit tested in the flags word, fields[0]; when it is clear, the functions value is not reported
// even if the property is present.
constexpr unsigned long hints_functions_set = 1;  // MWM_HINTS_FUNCTIONS

}  // namespace

std::optional<unsigned long> motif_functions(GtkWidget* window) {
  Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(window));
  const Window id = gdk_x11_window_get_xid(gtk_widget_get_window(window));
  const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> functions;
  // Asks for up to 5 longs from offset 0, of any type, without deleting the property; count >= 2
  // is required so that fields[0] and fields[1] both exist.
  if (XGetWindowProperty(display, id, hints, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count >= 2) {
    // Format 32 comes back as longs.
    const auto* fields = reinterpret_cast<const unsigned long*>(data);
    // Example: flags 1 and functions 0x24 give 0x24; flags 2 gives an empty optional although the
    // property exists.
    if (fields[0] & hints_functions_set) functions = fields[1];
  }
  // Freed on every path, including when the format or count check fails after Xlib returned data.
  if (data) XFree(data);
  return functions;
}

std::string wm_class_name(GtkWidget* window) {
  Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(window));
  XClassHint hint{};
  std::string name;
  if (XGetClassHint(display, gdk_x11_window_get_xid(gtk_widget_get_window(window)), &hint)) {
    // Only the class string is kept; res_name is freed along with it.
    if (hint.res_class) name = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return name;
}

}  // namespace vexlora::scenario
