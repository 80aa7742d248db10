#pragma once
// Another process that holds an exclusive lock on a bank file until it is released.

#include <sys/types.h>

#include <expected>
#include <string>

namespace vexlora::test {

struct LockHolder {
  pid_t pid = -1;
  int release_fd = -1;  // closing it lets the child roll back, close and exit

  LockHolder() = default;
  LockHolder(LockHolder&& other) noexcept;
  LockHolder& operator=(LockHolder&&) = delete;
  ~LockHolder();  // releases the lock and reaps the child

  // Lets the lock go and waits for the child; its exit status (0 when it held and released cleanly).
  int release();
};

// Forks a child that opens `path` and runs BEGIN EXCLUSIVE; returns once the child holds the lock.
std::expected<LockHolder, std::string> hold_exclusive_lock(const std::string& path);

}  // namespace vexlora::test
