/*
 * Runs start-up in order: the builder gets the three plugins, the setup hook and the command
 * handler, the context is built on its own thread, and the two are combined into the app whose
 * loop then takes over. The parts come in as a struct so that test executables can replace one of
 * them.
 */
#include "startup/run.hpp"

#include "commands/handle_invoke.hpp"
#include "config/app_context.hpp"
#include "shell/application.hpp"
#include "shell/fatal_stop.hpp"
#include "startup/context_thread.hpp"
#include "startup/setup_hook.hpp"

namespace vexlora {

StartupParts product_parts() { return {config::build_context, setup_database_path, handle_invoke}; }

shell::Builder configure_builder(const StartupParts& parts) {
  shell::Builder builder = shell::make_builder();
  shell::register_plugin(builder, shell::store_plugin());
  shell::register_plugin(builder, shell::shell_plugin());
  shell::register_plugin(builder, shell::dialog_plugin());
  shell::set_setup_hook(builder, parts.setup_hook);
  shell::set_command_handler(builder, parts.command_handler);
  return builder;
}

void run() { run(product_parts()); }

void run(const StartupParts& parts) {
  shell::Builder builder = configure_builder(parts);
  config::AppContext context = create_context_on_thread(parts.build_context);
  auto app = shell::build_app(std::move(builder), std::move(context));
  // The stop is reported and unwinds to process_entry, which returns 101.
  if (!app) shell::fatal_stop("error while running Vexlora", app.error().debug_text);
  shell::run_app(std::move(*app));
}

}  // namespace vexlora
