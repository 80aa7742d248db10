#pragma once
// The shell's access configuration: what the page may call besides the application's own commands.

namespace vexlora::shell {

struct AccessConfig {};

}  // namespace vexlora::shell
