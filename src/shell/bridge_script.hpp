#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/plugin.hpp"

namespace vexlora::shell {

// The one script that the shell adds to the top frame of every page at document start, before the page's
// own script: the frozen global `__VEXLORA_BRIDGE__` with `invoke(name, args)`, then each plugin's page
// script in registration order. The invoke key lives only inside the script's closure.
std::string bridge_page_script(std::string_view invoke_key, std::span<const Plugin> plugins);

}  // namespace vexlora::shell
