#pragma once
// The application object of the GTK backend. The setup hook sees it only as shell::App; the backend's
// callbacks and the scenario tests read its members.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <string>

#include "config/app_context.hpp"
#include "shell/bridge_dispatch.hpp"
#include "shell/builder.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace vexlora::shell {

struct App {
  config::AppContext context;
  Builder builder;
  BridgeEndpoint bridge;  // points into builder and context, so App never moves

  // Shared by the window's web view: the bridge script and the bridge's message channel.
  gtk::GObjectPtr<WebKitUserContentManager> user_content;

  // The configured window, created by the ready sequence; null before, and again once it is destroyed.
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  const config::WindowConfig* window_config = nullptr;
  gtk::GObjectPtr<WebKitWebContext> web_context;
  // The one navigation of the view that the shell started and that has not yet been decided; empty: none.
  std::string allowed_navigation;

  // A fatal stop caught in a callback, waiting for the loop's caller to rethrow it.
  std::exception_ptr stop;

  App(config::AppContext context, Builder builder);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();
};

namespace gtk {

// The ready sequence, without the loop: creates the configured window, calls the setup hook, then starts
// loading the page. Failures are fatal stops ("Failed to setup app: ...") thrown to the caller. run_app
// calls it from inside the loop; the scenario tests call it directly.
void start_app(App& app);

}  // namespace gtk
}  // namespace vexlora::shell
