/*
 * Starts a program with posix_spawn in a process group of its own, with standard input and output
 * as pipes and standard error going to a file. It then reads the program's output until its ready
 * line, and later ends the program. launch fills a LaunchedProgram, wait_ready collects the output
 * in unread until a "ready" line arrives, and finish closes the program's input and waits for the
 * program, its group and the processes it was given, killing all of them after a limit. The wait
 * status is kept once the program is reaped, because a pid can be waited for only once. pid
 * becomes -1 once everything is reaped, so the destructor does not kill again.
 */
#include "launched_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "process_tree.hpp"

extern char** environ;

namespace vexlora::bench {
namespace {

// Sets fd to -1 afterwards, so finish and the destructor can both close the same field and the
// second call does nothing.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string os_error(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// True once `pid` is gone: reaped here, or no longer there at all.
bool reaped(pid_t pid, int* status = nullptr) {
  int s = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &s, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == pid) {
    if (status) *status = s;
    return true;
  }
  if (done == 0) return false;
  // For a pid that is not our child, waitpid fails, so signal 0 decides: only ESRCH counts as
  // gone, while success or EPERM means it still exists.
  return ::kill(pid, 0) != 0 && errno == ESRCH;  // not our child: gone unless it still answers
}

bool all_reaped(std::vector<pid_t>& pids) {
  // Erases each reaped pid from the caller's vector, so later calls in a polling loop check only
  // the processes still running.
  std::erase_if(pids, [](pid_t pid) { return reaped(pid); });
  return pids.empty();
}

// Reaps the ended processes of a group that are our children; true once none is left.
bool group_reaped(pid_t group) {
  pid_t done;
  // Reaps every ended member in one pass; it stops at 0 while some member still runs (result
  // false), or at -1, where only ECHILD means no child of ours is left in the group.
  while ((done = ::waitpid(-group, nullptr, WNOHANG)) > 0) {
  }
  return done < 0 && errno == ECHILD;
}

// Reaps the program itself once it has exited; true from then on.
bool exited(LaunchedProgram& program) {
  // The cached status stands in for the pid once it is reaped, since a second waitpid on it would
  // fail.
  if (program.status) return true;
  int status = 0;
  if (program.pid > 0 && reaped(program.pid, &status)) program.status = status;
  return program.status.has_value();
}

// Kills the program, its group and the processes it started, and reaps them all.
void kill_and_reap(LaunchedProgram& program, std::vector<pid_t> rest) {
  const pid_t group = program.pid;
  ::kill(-group, SIGKILL);
  for (pid_t pid : rest) ::kill(pid, SIGKILL);
  if (!program.status) {
    int status = 0;
    // This wait blocks: SIGKILL cannot be caught, so it returns once the program is gone; EINTR is
    // retried.
    while (::waitpid(program.pid, &status, 0) < 0 && errno == EINTR) {
    }
    program.status = status;
  }
  // What it left behind is ours to reap now (adopt_orphans).
  const auto until = Clock::now() + std::chrono::seconds(5);
  // Limited to 5 seconds of 5 ms sleeps, so a process that cannot be reaped does not hang the
  // destructor.
  while (!(all_reaped(rest) && group_reaped(group)) && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Marks the program as handled, so the destructor does not kill it and wait again.
  program.pid = -1;
}

}  // namespace

LaunchedProgram::~LaunchedProgram() {
  close_fd(input);
  close_fd(output);
  // Once the program is reaped, its orphans no longer name it as their parent, so the list would
  // be empty and only the group is killed.
  if (pid > 0) kill_and_reap(*this, status ? std::vector<pid_t>{} : descendants(pid));
}

bool adopt_orphans() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

std::expected<void, std::string> launch(LaunchedProgram& program, const std::string& path,
                                        const std::vector<std::string>& args, const std::string& error_path) {
  int in[2], out[2];
  // O_CLOEXEC keeps all four pipe ends out of the child; the dup2 actions give it copies as fds 0
  // and 1, and those copies do not inherit the flag.
  if (::pipe2(in, O_CLOEXEC) != 0) return std::unexpected(os_error("pipe", errno));
  if (::pipe2(out, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(in[0]);
    ::close(in[1]);
    return std::unexpected(os_error("pipe", err));
  }
  program.error_path = error_path;

  std::vector<std::string> argv_text{path};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Truncated at each launch, so error_tail reports only this run.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that whatever it leaves behind can be found and killed as one.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's own pid its group id, which kill(-pid) and waitpid(-pid) rely on.
  posix_spawnattr_setpgroup(&attributes, 0);

  // Taken before spawning, so times measured from it include the spawn itself.
  program.spawned = Clock::now();
  const int err = ::posix_spawn(&program.pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // Kept even when the spawn failed, so that the destructor closes them.
  program.input = in[1];
  program.output = out[0];
  if (err != 0) {
    program.pid = -1;
    return std::unexpected(os_error("cannot start " + path, err));
  }
  return {};
}

std::expected<ReadyLine, std::string> wait_ready(LaunchedProgram& program, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  for (;;) {
    // Takes only whole lines: a partial last line stays in unread for the next read, and so do the
    // lines after a ready line.
    for (auto end = program.unread.find('\n'); end != std::string::npos; end = program.unread.find('\n')) {
      std::string line = program.unread.substr(0, end);
      program.unread.erase(0, end + 1);
      if (!line.starts_with("ready ")) continue;
      // For "ready 12345 warm" the stamp is "12345" and details is "warm"; with no second space,
      // details is empty.
      const auto space = line.find(' ', 6);
      const std::string stamp = line.substr(6, space == std::string::npos ? std::string::npos : space - 6);
      char* stop = nullptr;
      const long long ns = std::strtoll(stamp.c_str(), &stop, 10);
      // strtoll must use up the whole stamp, so "ready 12x" or a bare "ready " fails here instead
      // of giving a wrong time.
      if (stamp.empty() || *stop != '\0') return std::unexpected("a ready line without a time: " + line);
      // The nanoseconds become a steady_clock time point; this is comparable only because
      // announce_ready prints the same clock.
      return ReadyLine{Clock::time_point(std::chrono::nanoseconds(ns)),
                       space == std::string::npos ? std::string() : line.substr(space + 1)};
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return std::unexpected(std::string("not ready in time"));
    // Its web processes may hold its output open after it has gone: look at the program itself too.
    if (exited(program)) return std::unexpected(std::string("the program ended before it was ready"));
    pollfd p{program.output, POLLIN, 0};
    // Waits at most 50 ms, so the deadline and the program's exit are checked again even while its
    // output stays silent.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::unexpected(os_error("poll", errno));
    if (ready == 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(program.output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 is end of file: every writer of the pipe has closed it.
    if (n <= 0) return std::unexpected(std::string("the program closed its output before it was ready"));
    program.unread.append(buffer, static_cast<std::size_t>(n));
  }
}

std::expected<int, std::string> finish(LaunchedProgram& program, const std::vector<pid_t>& left_behind,
                                       std::chrono::milliseconds limit) {
  // Closing its input is the request to quit, so it comes before any waiting.
  close_fd(program.input);
  const auto until = Clock::now() + limit;
  std::vector<pid_t> rest = left_behind;
  // Its processes are ours to wait for only once it has gone (adopt_orphans).
  const auto all_gone = [&] { return exited(program) && all_reaped(rest) && group_reaped(program.pid); };
  while (!all_gone() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const bool ended = exited(program);
  const bool all_ended = all_gone();
  // kill_and_reap keeps the status it reaps and sets pid to -1; the error is still returned.
  if (!all_ended) kill_and_reap(program, rest);
  close_fd(program.output);
  if (!all_ended)
    return std::unexpected(std::string(ended ? "its web processes did not end" : "it did not end") +
                           " in time after its input closed");
  // Everything is reaped, so the destructor has nothing left to kill.
  program.pid = -1;
  return *program.status;
}

std::string error_tail(const LaunchedProgram& program) {
  std::ifstream in(program.error_path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file gives an empty string; a longer text is cut to its last 2000 characters behind
  // "...", so 5000 bytes give 2003.
  constexpr std::size_t keep = 2000;
  return text.size() > keep ? "..." + text.substr(text.size() - keep) : text;
}

}  // namespace vexlora::bench
