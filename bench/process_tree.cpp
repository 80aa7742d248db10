/*
 * Finds a process's descendants from one scan of /proc, which maps each parent pid to its
 * children, followed by a walk down that map from the root. It also reads a process's peak
 * resident memory from its status file.
 */
#include "process_tree.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vexlora::bench {
namespace {

std::optional<pid_t> as_pid(const std::string& text) {
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
  // The whole name must be a positive number, so entries like "self" or "12a" are not taken for
  // processes.
  if (ec != std::errc() || end != text.data() + text.size() || pid <= 0) return std::nullopt;
  return pid;
}

// The parent in /proc/<pid>/stat: the fourth field, after the command name in parentheses (which may
// itself hold spaces and parentheses, so the last ')' ends it).
std::optional<pid_t> parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // For "7 (a) b) S 1 ..." the last ')' leaves " S 1 ...", read as state S and parent 1; a process
  // that is gone leaves an empty string and no parent.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  std::string state, parent;
  if (!(rest >> state >> parent)) return std::nullopt;
  return as_pid(parent);
}

}  // namespace

std::vector<pid_t> descendants(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    auto pid = as_pid(entry.path().filename().string());
    if (!pid) continue;
    if (auto parent = parent_of(*pid)) children.emplace(*parent, *pid);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> todo{root};
  // Depth-first from the root; each pid is recorded under one parent only.
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      found.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return found;
}

std::optional<long> peak_rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("VmHWM:")) continue;
    // strtol skips the spaces after "VmHWM:" and stops at " kB", so "VmHWM:   5120 kB" gives 5120.
    return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return std::nullopt;
}

}  // namespace vexlora::bench
