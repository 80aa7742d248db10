#include "shell/gtk/main_window.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/navigation_policy.hpp"
#include "shell/gtk/scheme_handler.hpp"
#include "shell/gtk/zoom_keys.hpp"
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

std::optional<GdkRGBA> parse_colour(const std::optional<std::string>& text) {
  GdkRGBA colour{};
  if (!text || !gdk_rgba_parse(&colour, text->c_str())) return std::nullopt;
  return colour;
}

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
  if (config.theme && *config.theme != "light" && *config.theme != "dark")
    return refuse(config, "unknown theme " + *config.theme);
  if (config.background_color && !parse_colour(config.background_color))
    return refuse(config, "invalid background colour " + *config.background_color);
  if (config.proxy_url && !g_uri_is_valid(config.proxy_url->c_str(), G_URI_FLAGS_NONE, nullptr))
    return refuse(config, "invalid proxy URL " + *config.proxy_url);
  if (config.parent)
    return refuse(config, "its parent " + *config.parent + " is not open: the shell opens one window");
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

// What the window manager is asked not to offer. GTK itself withholds only closing (when not deletable), and
// does so when the window is realized; this runs after it and repeats that part.
GdkWMFunction withheld_functions(const config::WindowConfig& config) {
  int withheld = 0;
  if (!config.minimizable) withheld |= GDK_FUNC_MINIMIZE;
  if (!config.maximizable) withheld |= GDK_FUNC_MAXIMIZE;
  if (!config.closable) withheld |= GDK_FUNC_CLOSE;
  return static_cast<GdkWMFunction>(withheld);
}

void on_realize_withhold(GtkWidget* widget, gpointer withheld) {
  // GDK_FUNC_ALL with other bits means every function but those.
  gdk_window_set_functions(gtk_widget_get_window(widget),
                           static_cast<GdkWMFunction>(GDK_FUNC_ALL | GPOINTER_TO_INT(withheld)));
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
  // Only a window that withholds something gets the hint; without one the window manager offers everything.
  if (const GdkWMFunction withheld = withheld_functions(config); withheld != 0)
    g_signal_connect_after(window, "realize", G_CALLBACK(on_realize_withhold), GINT_TO_POINTER(withheld));
}

// GTK 3 has one theme per process, and the shell opens one window.
void set_theme(const config::WindowConfig& config) {
  if (!config.theme) return;
  const gboolean dark = *config.theme == "dark";
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

// An alpha channel needs a visual with one; a screen without a compositor may offer none, and the window
// then stays opaque.
void set_transparent(GtkWindow* window) {
  GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_window_get_screen(window));
  if (!visual) return;
  gtk_widget_set_visual(GTK_WIDGET(window), visual);
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
}

WebKitWebContext* new_web_context(const config::WindowConfig& config) {
  // A private session keeps nothing, so it has no use for a folder.
  if (config.incognito) return webkit_web_context_new_ephemeral();
  if (!config.data_directory) return webkit_web_context_new();
  const char* folder = config.data_directory->c_str();
  GObjectPtr<WebKitWebsiteDataManager> data{
      webkit_website_data_manager_new("base-data-directory", folder, "base-cache-directory", folder, nullptr)};
  return webkit_web_context_new_with_website_data_manager(data.get());
}

void set_proxy(WebKitWebContext* context, const std::string& url) {
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(url.c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                         WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);
}

void add_document_start_script(WebKitUserContentManager* ucm, const char* source) {
  WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
}

WebKitWebView* make_view(App& app, const config::WindowConfig& config) {
  app.web_context.reset(new_web_context(config));
  if (config.proxy_url) set_proxy(app.web_context.get(), *config.proxy_url);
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
  keep_view_on_its_page(app, view);

  if (config.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  } else if (auto colour = parse_colour(config.background_color)) {
    webkit_web_view_set_background_color(view, &*colour);
  }
  // The view takes drops of its own accord; without a drop site it takes none.
  if (!config.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view));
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

  // GDK names the class of every window it realizes from then on.
  if (config.window_classname) gdk_set_program_class(config.window_classname->c_str());
  set_theme(config);

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, config.title.c_str());
  set_icon(window, app.context.default_window_icon);
  set_geometry(window, config);
  set_behaviour(window, config);
  if (config.transparent) set_transparent(window);

  WebKitWebView* view = make_view(app, config);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  if (config.zoom_hotkeys_enabled) bind_zoom_keys(window, view);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), &app);

  app.window = widget;
  app.view = view;
  app.window_config = &config;
  gtk_widget_show(GTK_WIDGET(view));
  if (config.visible) gtk_widget_show(widget);
  return {};
}

}  // namespace vexlora::shell::gtk
