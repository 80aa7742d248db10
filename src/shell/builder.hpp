#pragma once
// The application builder: what the start-up routine configures before the application exists.

#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/command_call.hpp"
#include "shell/plugin.hpp"

namespace vexlora::shell {

struct Builder {
  std::vector<Plugin> plugins;  // in registration order
  SetupHook setup_hook = nullptr;
  CommandHandler command_handler = nullptr;
  std::string invoke_key;  // this run's secret, written into the page's bridge script
};

// A builder with the shell's defaults: no plugin, a setup hook that does nothing, a command handler that
// handles no command, and a fresh invoke key.
Builder make_builder();

void register_plugin(Builder& builder, Plugin plugin);
void set_setup_hook(Builder& builder, SetupHook hook);
void set_command_handler(Builder& builder, CommandHandler handler);

}  // namespace vexlora::shell
