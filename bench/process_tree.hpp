#pragma once
// The processes a program has started (for a web view: its web and network processes) and their peak
// memory, read from /proc.

#include <sys/types.h>

#include <optional>
#include <vector>

namespace vexlora::bench {

// Every living process below `root` (children, their children, ...), without `root` itself.
std::vector<pid_t> descendants(pid_t root);

// The process's peak resident set so far (VmHWM), in KiB; nothing once it has gone.
std::optional<long> peak_rss_kib(pid_t pid);

}  // namespace vexlora::bench
