#pragma once

#include "config/app_context.hpp"
#include "startup/context_thread_main.hpp"

namespace vexlora {

inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;  // 8 MiB, not 8,000,000

// Builds the context on the context thread and waits for it without time limit. A thread that cannot be
// created or joined is a fatal stop; a build that failed on the thread ends the process at once with 101.
config::AppContext create_context_on_thread(ContextBuilder build_context);

}  // namespace vexlora
