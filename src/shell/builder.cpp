/*
 * Makes a builder with inert defaults and a fresh invoke key; the setters overwrite a field and
 * register_plugin appends, so plugins keep the order of the calls.
 */
#include "shell/builder.hpp"

#include <utility>

#include "shell/invoke_key.hpp"

namespace vexlora::shell {
namespace {

std::expected<void, std::string> no_setup(App&) { return {}; }
// Returns false for every call, so no call is ever taken.
bool no_command(CommandCall) { return false; }

}  // namespace

Builder make_builder() {
  Builder builder;
  builder.setup_hook = no_setup;
  builder.command_handler = no_command;
  builder.invoke_key = make_invoke_key();
  return builder;
}

void register_plugin(Builder& builder, Plugin plugin) { builder.plugins.push_back(std::move(plugin)); }

void set_setup_hook(Builder& builder, SetupHook hook) { builder.setup_hook = hook; }

void set_command_handler(Builder& builder, CommandHandler handler) { builder.command_handler = handler; }

}  // namespace vexlora::shell
