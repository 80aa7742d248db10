#pragma once
// The context thread: builds the application context away from the main thread, on a stack of its own
// that is large enough for it.

#include <memory>
#include <optional>

#include "config/app_context.hpp"
#include "shell/asset_provider.hpp"

namespace vexlora {

using ContextBuilder = config::AppContext (*)(shell::AssetProvider assets);

inline constexpr const char* context_thread_name = "ctx-builder";  // Linux allows 15 bytes

// Shared by the context thread and the main thread; freed by whichever lets go last.
struct ContextSlot {
  std::optional<config::AppContext> context;
  bool failed = false;  // the thread's fatal stop (already reported) ended the build
};

struct ContextThreadStart {
  ContextBuilder build_context = nullptr;
  std::shared_ptr<ContextSlot> slot;
};

// The thread's start function; takes ownership of its ContextThreadStart. Names and guards the thread,
// builds the context from the embedded assets and leaves it, or the failure, in the slot.
void* context_thread_main(void* start);

}  // namespace vexlora
