#pragma once
// The start-up routine: wires the shell, the plugins, the setup hook, the command handler and the
// application context together and hands the main thread to the event loop.

#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/command_call.hpp"
#include "startup/context_thread_main.hpp"

namespace vexlora {

// What start-up wires together. The product uses product_parts(); test executables swap single parts to
// reach the start-up's failure paths.
struct StartupParts {
  ContextBuilder build_context = nullptr;
  shell::SetupHook setup_hook = nullptr;
  shell::CommandHandler command_handler = nullptr;
};

StartupParts product_parts();

// The builder with the plugins store, shell and dialog in that order, the setup hook and the command handler.
shell::Builder configure_builder(const StartupParts& parts);

// Configures the builder, creates the context on the context thread, builds the application and runs the
// loop; in practice it does not come back. A failed build is the fatal stop "error while running Vexlora".
void run();
void run(const StartupParts& parts);

}  // namespace vexlora
