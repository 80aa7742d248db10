#pragma once
// The names that fatal-stop and stack-overflow reports give our threads.

namespace vexlora::shell {

// Names the calling thread for the reports and, except on the process's main thread, for the system too.
// On Linux the main thread's system name is the process's name (what ps, top and pkill match, and what
// every thread started later inherits), so it keeps the executable's name. At most 15 bytes are kept.
void name_this_thread(const char* name);

// The name that name_this_thread gave the calling thread; nullptr when it was never named.
// Async-signal-safe: it only reads a thread-local buffer.
const char* this_thread_name() noexcept;

}  // namespace vexlora::shell
