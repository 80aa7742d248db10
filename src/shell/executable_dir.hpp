#pragma once

#include <expected>
#include <string>

#include "shell/app.hpp"

namespace vexlora::shell {

// The folder of the running executable, read from /proc/self/exe.
std::expected<std::string, ShellError> executable_dir();

}  // namespace vexlora::shell
