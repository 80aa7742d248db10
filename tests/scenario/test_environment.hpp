#pragma once
// The environment of a test process that opens windows: a private display, and data and cache folders
// of its own so that the web view writes nothing into the user's home.

#include <expected>
#include <string>

namespace vexlora::test {

// Sets XDG_DATA_HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME to fresh folders that are removed at exit,
// drops the session bus address, and starts a private display (DISPLAY). Once per process, before any
// thread starts.
std::expected<void, std::string> prepare_window_environment();

// The root of this process's temporary folders (empty before prepare_window_environment).
const std::string& window_environment_root();

}  // namespace vexlora::test
