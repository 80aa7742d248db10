#include "shell/gtk/zoom_keys.hpp"

#include <algorithm>
#include <array>

namespace vexlora::shell::gtk {
namespace {

constexpr std::array<double, 17> steps = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                          1.25, 1.5,  1.75, 2.0, 2.5,  3.0, 4.0, 5.0};
// Levels set elsewhere need not be steps; a level this close to one counts as on it.
constexpr double near = 0.001;

double step_in(double level) {
  auto next = std::ranges::find_if(steps, [&](double s) { return s > level + near; });
  return next == steps.end() ? steps.back() : *next;
}

double step_out(double level) {
  auto below = std::ranges::find_if(steps.rbegin(), steps.rend(), [&](double s) { return s < level - near; });
  return below == steps.rend() ? steps.front() : *below;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  // Shift is allowed: "+" is a shifted key on most layouts.
  if ((modifiers & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return FALSE;
  auto* view = static_cast<WebKitWebView*>(data);
  const double level = webkit_web_view_get_zoom_level(view);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      webkit_web_view_set_zoom_level(view, step_in(level));
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      webkit_web_view_set_zoom_level(view, step_out(level));
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      webkit_web_view_set_zoom_level(view, 1.0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void bind_zoom_keys(GtkWindow* window, WebKitWebView* view) {
  // On the window, so that the keys are seen before the focused view hands them to the page.
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), view);
}

}  // namespace vexlora::shell::gtk
