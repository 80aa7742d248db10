/*
 * Keeps a forked child holding an exclusive engine lock on a file until the parent lets it go. The
 * child writes one byte on the ready pipe once BEGIN EXCLUSIVE succeeds, then blocks on the
 * release pipe. release closes the parent's end, then reaps the child. A move leaves the source at
 * -1, so only one destructor waits.
 */
#include "reliability/lock_holder.hpp"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace vexlora::test {

LockHolder::LockHolder(LockHolder&& other) noexcept
    : pid(std::exchange(other.pid, -1)), release_fd(std::exchange(other.release_fd, -1)) {}

LockHolder::~LockHolder() { release(); }

int LockHolder::release() {
  if (release_fd >= 0) ::close(std::exchange(release_fd, -1));
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(std::exchange(pid, -1), &status, 0);
  // A child ended by a signal reports 128 plus the signal number, so it cannot be mistaken for one
  // of the child's own exit codes, 0 to 5.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// The child: only the engine and plain system calls, then _exit, so nothing of the test runs twice.
[[noreturn]] void hold(const std::string& path, int ready_fd, int release_fd) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ::_exit(2);
  if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(3);
  const char held = 'L';
  if (::write(ready_fd, &held, 1) != 1) ::_exit(4);
  char ignored;
  // read returns 0 only once every write end is closed; the child closed its copy, so this waits
  // for the parent.
  while (::read(release_fd, &ignored, 1) > 0) {
  }
  if (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(5);
  sqlite3_close(db);
  ::_exit(0);
}

}  // namespace

std::expected<LockHolder, std::string> hold_exclusive_lock(const std::string& path) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0) return std::unexpected("pipe failed");
  if (::pipe(release) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return std::unexpected("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected("fork failed");
  if (pid == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    hold(path, ready[1], release[0]);
  }
  ::close(ready[1]);
  ::close(release[0]);
  LockHolder holder;
  holder.pid = pid;
  holder.release_fd = release[1];
  char held = 0;
  // A child that exits before writing closes its ready end, so read returns 0 and the exit status
  // names the failed step.
  const bool got = ::read(ready[0], &held, 1) == 1 && held == 'L';
  ::close(ready[0]);
  if (!got) {
    const int status = holder.release();
    return std::unexpected("the child could not take the lock (status " + std::to_string(status) + ")");
  }
  return holder;
}

}  // namespace vexlora::test
