/*
 * Opens GTK, names the program once per process, constructs the App on the heap, sets up its
 * assets and installs the bridge, returning a ShellError at the first failure.
 */
#include <cstdlib>
#include <string>

#include "shell/application.hpp"
#include "shell/asset_provider.hpp"
#include "shell/gtk/app_state.hpp"
#include "shell/gtk/script_messages.hpp"

namespace vexlora::shell {

std::expected<AppPtr, ShellError> build_app(Builder builder, config::AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return std::unexpected(ShellError{std::string("cannot open display: ") + (display ? display : "")});
  }
  // Names for the desktop and for the web view's data folders; GLib takes them once per process.
  static const bool named = [&] {
    // A program name set earlier is kept.
    if (!g_get_prgname()) g_set_prgname(context.package.package_name.c_str());
    g_set_application_name(context.config.product_name.c_str());
    return true;
  }();
  (void)named;

  AppPtr app{new App(std::move(context), std::move(builder))};
  setup_assets(app->context.assets);
  // On failure the returned error drops the AppPtr, which frees the App.
  if (!gtk::install_bridge(*app))
    return std::unexpected(ShellError{"the page bridge's message channel is taken"});
  return app;
}

}  // namespace vexlora::shell
