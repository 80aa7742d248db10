#pragma once
// The application as the setup hook sees it. The backend (src/shell/gtk) owns the real object.

#include <expected>
#include <string>

namespace vexlora::shell {

struct App;

// An error of the shell, with the text that a fatal report shows for it.
struct ShellError {
  std::string debug_text;
};

// The folder that holds the running executable, without a trailing separator unless it is "/".
std::expected<std::string, ShellError> resource_dir(const App& app);

// Called once on the main thread when the event loop is ready, after the window exists and before any
// command of the page is handled.
using SetupHook = std::expected<void, std::string> (*)(App& app);

}  // namespace vexlora::shell
