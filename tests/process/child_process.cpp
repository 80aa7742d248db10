/*
 * Starts a test program with posix_spawn, with standard input from /dev/null, standard output and
 * error in truncated files in a folder, and this process's environment minus chosen names. It then
 * polls the child with non-blocking waitpid and keeps the wait status in the ChildProcess. Once a
 * status is collected, pid is set to -1, so the destructor only kills and reaps a child that has
 * not yet been collected. wait_child returns nothing at its deadline without killing the child;
 * the destructor does that later.
 */
#include "process/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vexlora::test {

ChildProcess::~ChildProcess() {
  // pid is -1 when the program never started or after child_running has reaped it; the waitpid
  // after SIGKILL leaves no zombie.
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status;
  ::waitpid(pid, &status, 0);
}

bool start_child(ChildProcess& child, const std::string& program, const std::vector<std::string>& args,
                 const std::string& folder, const std::vector<std::string>& unset) {
  child.stdout_path = folder + "/stdout.txt";
  child.stderr_path = folder + "/stderr.txt";

  std::vector<std::string> env_text;
  // Names are compared up to the first '=', so "DISPLAY=:99" is dropped when unset holds
  // "DISPLAY"; an entry without '=' is compared whole.
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (std::find(unset.begin(), unset.end(), name) == unset.end()) env_text.push_back(entry);
  }
  // envp and argv point into env_text and argv_text, which must stay unchanged until posix_spawn
  // has returned.
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens run in the child before the program starts, on descriptors 0, 1 and 2.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, child.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, child.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The program is taken as a path, not looked up in PATH, and failure comes back as an error
  // number rather than in errno.
  int err = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) child.pid = -1;
  return err == 0;
}

bool child_running(ChildProcess& child) {
  // A status that was already collected answers without calling waitpid again.
  if (child.status) return false;
  if (child.pid <= 0) return false;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(child.pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == child.pid) {
    child.status = status;
    child.pid = -1;
    return false;
  }
  // 0 means still running; any other waitpid failure reads as not running and leaves status empty.
  return done == 0;
}

std::optional<int> wait_child(ChildProcess& child, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The state is checked every 20 ms. If the child cannot be waited for, status may still be
  // empty.
  while (child_running(child)) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return child.status;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vexlora::test
