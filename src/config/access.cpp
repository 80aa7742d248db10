#include "config/access.hpp"

namespace vexlora::config {

shell::AccessConfig build_access_config() { return {}; }

}  // namespace vexlora::config
