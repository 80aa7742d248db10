// The program's start-up with one part swapped, to reach its failure paths from outside:
//   vexlora_seams <seam>
// Every seam goes through the same process entry and start-up as the product; only the named part differs.

#include <glib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "commands/handle_invoke.hpp"
#include "config/app_context.hpp"
#include "db/db_path.hpp"
#include "shell/fatal_stop.hpp"
#include "startup/process_entry.hpp"
#include "startup/run.hpp"
#include "startup/setup_hook.hpp"

namespace {

using namespace vexlora;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Recursion that no optimisation can turn into a loop, and that only the stack's end stops.
volatile bool deeper = true;

[[gnu::noinline]] int descend(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return deeper ? descend(depth + 1) + frame[0] : 0;
}

config::AppContext failing_context(shell::AssetProvider) { shell::fatal_stop("the test context cannot be built"); }

config::AppContext overflowing_context(shell::AssetProvider) {
  descend(0);
  shell::fatal_stop("unreachable");
}

config::AppContext foreign_page_context(shell::AssetProvider assets) {
  config::AppContext context = config::build_context(assets);
  context.config.windows.at(0).url = "https://example.org/";
  return context;
}

std::expected<void, std::string> announcing_hook(shell::App& app) {
  say("setup hook called");
  return setup_database_path(app);
}

std::expected<void, std::string> failing_hook(shell::App&) { return std::unexpected(std::string("no bank here")); }

std::expected<void, std::string> overflowing_hook(shell::App&) {
  descend(0);
  return {};
}

bool hook_returned = false;

// Turns the loop for a while before storing the path, so that an early page call would find the path unset.
std::expected<void, std::string> slow_hook(shell::App& app) {
  gint64 until = g_get_monotonic_time() + 1500 * 1000;
  while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
  auto done = setup_database_path(app);
  hook_returned = true;
  say("setup hook returned");
  return done;
}

bool watching_handler(shell::CommandCall call) {
  say("handling " + call.name + (hook_returned && db_path::get() ? " after the hook" : " BEFORE the hook"));
  return handle_invoke(std::move(call));
}

// A fatal stop, and a fault of ours, inside a page call: both must leave the loop, never cross it.
bool stopping_handler(shell::CommandCall) { shell::fatal_stop("stopped inside a command"); }
bool throwing_handler(shell::CommandCall) { throw std::runtime_error("boom"); }

StartupParts seam_parts(std::string_view seam) {
  StartupParts parts = product_parts();
  parts.setup_hook = announcing_hook;
  if (seam == "context-fails") parts.build_context = failing_context;
  if (seam == "context-overflows") parts.build_context = overflowing_context;
  if (seam == "window-fails") parts.build_context = foreign_page_context;
  if (seam == "hook-fails") parts.setup_hook = failing_hook;
  if (seam == "hook-overflows") parts.setup_hook = overflowing_hook;
  if (seam == "command-stops") parts.command_handler = stopping_handler;
  if (seam == "command-throws") parts.command_handler = throwing_handler;
  if (seam == "slow-hook") {
    parts.setup_hook = slow_hook;
    parts.command_handler = watching_handler;
  }
  return parts;
}

StartupParts chosen;

}  // namespace

int main(int argc, char** argv) {
  const std::string_view seam = argc > 1 ? argv[1] : "";
  for (std::string_view known : {"context-fails", "context-overflows", "window-fails", "hook-fails", "hook-overflows",
                                 "command-stops", "command-throws", "slow-hook"}) {
    if (seam == known) {
      chosen = seam_parts(seam);
      return process_entry([] { run(chosen); });
    }
  }
  std::fprintf(stderr, "usage: %s <seam>: see seam_parts in %s\n", argv[0], __FILE__);
  return 2;
}
