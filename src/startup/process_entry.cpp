/*
 * Installs the fault handler, guards the main thread and turns start-up's outcome into the exit
 * code; only a fatal stop is caught here.
 */
#include "startup/process_entry.hpp"

#include <cstdio>

#include "shell/fatal_stop.hpp"
#include "startup/run.hpp"
#include "startup/stack_overflow_guard.hpp"

namespace vexlora {

int process_entry() { return process_entry([] { run(); }); }

int process_entry(void (*start_up)()) {
  install_stack_overflow_handler();
  guard_this_thread("main");
  int code = 0;
  try {
    start_up();
  } catch (const shell::FatalStop&) {
    code = shell::fatal_exit_code;  // the report is out already
  }
  std::fflush(stdout);
  return code;
}

}  // namespace vexlora
