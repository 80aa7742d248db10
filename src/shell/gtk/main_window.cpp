#include "shell/gtk/main_window.hpp"

#include <cmath>
#include <string>

#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/navigation_policy.hpp"
#include "shell/gtk/scheme_handler.hpp"
#include "shell/page_origin.hpp"

namespace vexlora::shell::gtk {
namespace {

std::unexpected<ShellError> refuse(const config::WindowConfig& config, const std::string& why) {
  return std::unexpected(ShellError{"window " + config.label + ": " + why});
}

bool positive(double v) { return std::isfinite(v) && v > 0; }
bool positive(const std::optional<double>& v) { return !v || positive(*v); }
int pixels(double v) { return static_cast<int>(std::lround(v)); }

std::string size_text(double w, double h) {
  return std::to_string(pixels(w)) + "x" + std::to_string(pixels(h));
}

// Added after the bridge and before the page's own script runs, so nothing the page loads can change the
// members that every object inherits.
constexpr const char* freeze_prototype_script = "Object.freeze(Object.prototype);";

std::expected<void, ShellError> check(const config::WindowConfig& config) {
  if (config.label.empty()) return std::unexpected(ShellError{"a window has no label"});
  if (!positive(config.width) || !positive(config.height))
    return refuse(config, "invalid size " + size_text(config.width, config.height));
  if (!positive(config.min_width) || !positive(config.min_height) || !positive(config.max_width) ||
      !positive(config.max_height))
    return refuse(config, "invalid size limits");
  // The page is one of the embedded files, named relative to the application's origin.
  if (config.url.find(':') != std::string::npos || config.url.starts_with("//"))
    return refuse(config, "its page " + config.url + " is not on the application's own origin");
  return {};
}

void on_destroy(GtkWidget*, gpointer data) {
  App& app = *static_cast<App*>(data);
  app.window = nullptr;
  app.view = nullptr;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void set_icon(GtkWindow* window, const config::WindowIcon& icon) {
  using Icon = config::WindowIcon;
  // The pixbuf only borrows the bytes; the context outlives the window.
  auto* pixels = const_cast<guchar*>(icon.rgba.data());
  GObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, Icon::width,
                                                        Icon::height, Icon::width * 4, nullptr, nullptr)};
  gtk_window_set_icon(window, pixbuf.get());
}

void set_geometry(GtkWindow* window, const config::WindowConfig& config) {
  gtk_window_set_default_size(window, pixels(config.width), pixels(config.height));
  GdkGeometry hints{};
  int mask = 0;
  if (config.min_width || config.min_height) {
    hints.min_width = config.min_width ? pixels(*config.min_width) : 0;
    hints.min_height = config.min_height ? pixels(*config.min_height) : 0;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width || config.max_height) {
    hints.max_width = config.max_width ? pixels(*config.max_width) : G_MAXINT;
    hints.max_height = config.max_height ? pixels(*config.max_height) : G_MAXINT;
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask) gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  if (config.x && config.y)
    gtk_window_move(window, pixels(*config.x), pixels(*config.y));
  else if (config.center)
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

void set_behaviour(GtkWindow* window, const config::WindowConfig& config) {
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_focus_on_map(window, config.focus);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  if (config.visible_on_all_workspaces) gtk_window_stick(window);
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
}

void add_document_start_script(WebKitUserContentManager* ucm, const char* source) {
  WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
}

WebKitWebView* make_view(App& app, const config::WindowConfig& config) {
  app.web_context.reset(config.incognito ? webkit_web_context_new_ephemeral() : webkit_web_context_new());
  register_app_scheme(app, app.web_context.get());
  if (app.context.config.freeze_prototype)
    add_document_start_script(app.user_content.get(), freeze_prototype_script);

  GObjectPtr<WebKitSettings> settings{webkit_settings_new()};
  webkit_settings_set_enable_javascript(settings.get(), !config.javascript_disabled);
  webkit_settings_set_enable_developer_extras(settings.get(), config.devtools.value_or(false));
  if (config.user_agent) webkit_settings_set_user_agent(settings.get(), config.user_agent->c_str());
  // A static form page gains nothing from accelerated compositing, and its buffers cost the web process
  // about a quarter of its memory.
  webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context.get(),
                                            "user-content-manager", app.user_content.get(), "settings",
                                            settings.get(), nullptr));
  keep_view_on_app_origin(app, view);
  return view;
}

}  // namespace

std::string window_page_url(const config::WindowConfig& config) {
  std::string_view page = config.url;
  while (page.starts_with('/')) page.remove_prefix(1);
  return app_page_url(page);
}

std::expected<void, ShellError> create_window(App& app, const config::WindowConfig& config) {
  if (auto ok = check(config); !ok) return ok;
  if (app.window) return refuse(config, "the shell opens one window, and one is open already");

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, config.title.c_str());
  set_icon(window, app.context.default_window_icon);
  set_geometry(window, config);
  set_behaviour(window, config);

  WebKitWebView* view = make_view(app, config);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), &app);

  app.window = widget;
  app.view = view;
  app.window_config = &config;
  gtk_widget_show(GTK_WIDGET(view));
  if (config.visible) gtk_widget_show(widget);
  return {};
}

}  // namespace vexlora::shell::gtk
