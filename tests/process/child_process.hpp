#pragma once
// A program started by a test, with its standard output and error going to files.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vexlora::test {

struct ChildProcess {
  pid_t pid = -1;
  std::string stdout_path;
  std::string stderr_path;
  std::optional<int> status;  // the wait status, once the child has ended

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // kills a child that is still running
};

// Starts `program` with `args` and this process's environment minus the variables in `unset`; its output
// goes to files in `folder`.
bool start_child(ChildProcess& child, const std::string& program, const std::vector<std::string>& args,
                 const std::string& folder, const std::vector<std::string>& unset = {});

// The child's wait status once it has ended, or nothing when it is still running after `limit` (then
// it is killed).
std::optional<int> wait_child(ChildProcess& child, std::chrono::milliseconds limit);

// Collects the status of a child that has ended; true while it runs.
bool child_running(ChildProcess& child);

std::string read_file(const std::string& path);

}  // namespace vexlora::test
