#pragma once
// Building and running the application: the backend-neutral face of the shell. The backend (src/shell/gtk)
// defines App and implements these.

#include <expected>
#include <memory>

#include "shell/app.hpp"
#include "shell/builder.hpp"

namespace vexlora::config {
struct AppContext;
}

namespace vexlora::shell {

struct AppDeleter {
  void operator()(App* app) const noexcept;
};
using AppPtr = std::unique_ptr<App, AppDeleter>;

// The application from the builder and the context, or the shell's error (no display, for one).
std::expected<AppPtr, ShellError> build_app(Builder builder, config::AppContext context);

// Runs the event loop on the calling thread. When the loop is ready the configured window is created, then
// the setup hook is called, and only then does the page load, so no page call is handled before the hook
// returned. Closing the window ends the process with exit code 0; a fatal stop raised in any callback is
// carried out of the loop and rethrown here.
[[noreturn]] void run_app(AppPtr app);

}  // namespace vexlora::shell
