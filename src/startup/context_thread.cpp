/*
 * Runs the context builder on a new thread with an 8 MiB stack and blocks until that thread ends,
 * then moves the context out of the shared slot. The start record passes to the thread, which
 * frees it.
 */
#include "startup/context_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/fatal_stop.hpp"
#include "shell/os_error.hpp"

namespace vexlora {
namespace {

struct ThreadAttr {
  pthread_attr_t attr;
  ThreadAttr() { pthread_attr_init(&attr); }
  ThreadAttr(const ThreadAttr&) = delete;
  ThreadAttr& operator=(const ThreadAttr&) = delete;
  ~ThreadAttr() { pthread_attr_destroy(&attr); }
};

}  // namespace

config::AppContext create_context_on_thread(ContextBuilder build_context) {
  auto slot = std::make_shared<ContextSlot>();
  auto* start = new ContextThreadStart{build_context, slot};

  ThreadAttr attr;
  pthread_t thread;
  int err = pthread_attr_setstacksize(&attr.attr, context_thread_stack_size);
  if (err == 0) err = pthread_create(&thread, &attr.attr, context_thread_main, start);
  if (err != 0) {
    // The thread never started, so the start record is still this side's to free.
    delete start;
    shell::fatal_stop("unable to create thread with 8MiB stack", shell::os_error_text(err));
  }
  if (int joined = pthread_join(thread, nullptr); joined != 0)
    shell::fatal_stop("failed to join on thread", shell::os_error_text(joined));

  if (slot->failed || !slot->context) {
    static constexpr char line[] = "the generated application context failed during creation\n";
    std::fwrite(line, 1, sizeof line - 1, stderr);
    std::fflush(stderr);
    std::fflush(stdout);
    // _Exit skips destructors and atexit handlers, which is why both streams are flushed by hand
    // just before it.
    std::_Exit(shell::fatal_exit_code);
  }
  return std::move(*slot->context);
}

}  // namespace vexlora
