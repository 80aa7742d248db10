/*
 * Keeps each thread's chosen name in a thread-local buffer for the reports, and hands it to the
 * system only for threads other than the main one.
 */
#include "shell/thread_name.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstddef>

namespace vexlora::shell {
namespace {

constexpr std::size_t name_capacity = 16;  // what the kernel keeps, terminator included

thread_local char own_name[name_capacity] = {};

}  // namespace

void name_this_thread(const char* name) {
  std::size_t n = 0;
  // Stops after 15 characters so that the terminator always fits.
  for (; name[n] != '\0' && n + 1 < name_capacity; ++n) own_name[n] = name[n];
  own_name[n] = '\0';
  if (::gettid() != ::getpid()) ::pthread_setname_np(::pthread_self(), own_name);
}

const char* this_thread_name() noexcept { return own_name[0] != '\0' ? own_name : nullptr; }

}  // namespace vexlora::shell
