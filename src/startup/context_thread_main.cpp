/*
 * Body of the context thread: it builds the context inside a catch-all so that no exception leaves
 * the thread, records the context or the failure in the shared slot, then drops its slot reference
 * and its guard.
 */
#include "startup/context_thread_main.hpp"

#include <exception>
#include <string>

#include "config/embedded_assets.hpp"
#include "shell/fatal_stop.hpp"
#include "startup/stack_overflow_guard.hpp"

namespace vexlora {

void* context_thread_main(void* raw) {
  std::unique_ptr<ContextThreadStart> start{static_cast<ContextThreadStart*>(raw)};
  guard_this_thread(context_thread_name);
  std::shared_ptr<ContextSlot> slot = std::move(start->slot);
  // Nothing may unwind out of a thread's start function; the stop's report is out already.
  try {
    slot->context.emplace(start->build_context(config::embedded_assets()));
  } catch (const shell::FatalStop&) {
    slot->failed = true;
  } catch (const std::exception& e) {
    shell::report_fatal(std::string("unexpected exception while creating the context: ") + e.what(),
                        std::source_location::current());
    slot->failed = true;
  } catch (...) {
    shell::report_fatal("unexpected exception while creating the context", std::source_location::current());
    slot->failed = true;
  }
  // The thread lets go of its reference here; the main thread keeps its own and reads the slot
  // after the join.
  slot.reset();
  unguard_this_thread();
  return nullptr;
}

}  // namespace vexlora
