#pragma once

#include <cstring>
#include <string>

namespace vexlora::shell {

// A system error as fatal reports and shell errors show it: "{description} (os error {code})".
inline std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace vexlora::shell
