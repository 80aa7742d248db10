#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "shell/application.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/gtk/app_state.hpp"
#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/navigation_policy.hpp"

namespace vexlora::shell {
namespace gtk {

void start_app(App& app) {
  const config::WindowConfig* shown = nullptr;
  for (const auto& window : app.context.config.windows) {
    if (!window.create) continue;
    if (auto created = create_window(app, window); !created)
      fatal_stop("Failed to setup app", created.error().debug_text);
    shown = &window;
  }

  if (SetupHook hook = std::exchange(app.builder.setup_hook, nullptr)) {
    if (auto done = hook(app); !done)
      fatal_stop("Failed to setup app", "error encountered during setup hook: " + done.error());
  }

  // The page loads only now: its first call cannot reach the command handler before the hook returned,
  // even if the hook ran the loop itself.
  if (shown && app.view) load_page(app, window_page_url(*shown));
}

namespace {

gboolean on_loop_ready(gpointer data) {
  App& app = *static_cast<App*>(data);
  guarded(app, [&] { start_app(app); });
  return G_SOURCE_REMOVE;
}

}  // namespace
}  // namespace gtk

void run_app(AppPtr owned) {
  // Lives until the process ends: nothing is torn down one by one after the loop.
  App* app = owned.release();
  g_idle_add_full(G_PRIORITY_HIGH, gtk::on_loop_ready, app, nullptr);
  gtk_main();
  if (app->stop) std::rethrow_exception(app->stop);
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace vexlora::shell
