#pragma once

#include "shell/access_config.hpp"

namespace vexlora::config {

// The access configuration that the application context carries.
shell::AccessConfig build_access_config();

}  // namespace vexlora::config
