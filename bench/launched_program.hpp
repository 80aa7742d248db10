#pragma once
// A program that a benchmark starts, times and stops: in its own process group, its standard input a pipe
// whose end asks it to quit, its standard output a pipe on which it says when it is ready
// (ready_signal.hpp), its standard error a file for the report when something goes wrong.

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace vexlora::bench {

using Clock = std::chrono::steady_clock;

struct LaunchedProgram {
  pid_t pid = -1;
  int input = -1;   // our end of its standard input
  int output = -1;  // our end of its standard output
  std::string error_path;
  Clock::time_point spawned;  // taken just before the spawn
  std::string unread;         // output received after the last full line
  std::optional<int> status;  // its wait status, once it has exited and been reaped

  LaunchedProgram() = default;
  LaunchedProgram(const LaunchedProgram&) = delete;
  LaunchedProgram& operator=(const LaunchedProgram&) = delete;
  // Kills what is still running of it and its processes, and reaps them.
  ~LaunchedProgram();
};

// Makes this process the one that inherits the orphans of its descendants, so that a web view's processes,
// which outlive their program by a moment, can be waited for. Once, at start.
bool adopt_orphans();

std::expected<void, std::string> launch(LaunchedProgram& program, const std::string& path,
                                        const std::vector<std::string>& args, const std::string& error_path);

struct ReadyLine {
  Clock::time_point at;  // when the program says it became ready
  std::string details;   // the rest of its line
};

std::expected<ReadyLine, std::string> wait_ready(LaunchedProgram& program, std::chrono::milliseconds limit);

// Ends its input, then waits until it has exited and every process of `left_behind` has ended (killing
// them all after `limit`); its wait status.
std::expected<int, std::string> finish(LaunchedProgram& program, const std::vector<pid_t>& left_behind,
                                       std::chrono::milliseconds limit);

// The end of the program's standard error, for a report.
std::string error_tail(const LaunchedProgram& program);

}  // namespace vexlora::bench
