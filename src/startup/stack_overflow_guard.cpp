#include "startup/stack_overflow_guard.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shell/thread_name.hpp"

namespace vexlora {
namespace {

// Room for the handler itself; well above the 20 KiB that the report needs.
constexpr std::size_t alt_stack_size = 64 * 1024;
// How far below the lowest stack address a fault still counts as an overflow: the guard page, or the
// kernel's gap below a growing main-thread stack, plus a large frame that skipped over part of it.
constexpr std::uintptr_t below_stack_window = 1024 * 1024;

std::uintptr_t page_size = 4096;
struct sigaction previous_segv;
struct sigaction previous_bus;

thread_local std::uintptr_t stack_low = 0;
thread_local void* alt_stack = nullptr;

// Async-signal-safe pieces only from here on: write(2), prctl(2), gettid(2), sigaction(2), raise(3) and
// the thread-local name.
void write_all(const char* text, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::size_t append(char* out, std::size_t at, std::size_t cap, const char* text) {
  while (*text && at < cap) out[at++] = *text++;
  return at;
}

std::size_t append_number(char* out, std::size_t at, std::size_t cap, unsigned long value) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0 && at < cap) out[at++] = digits[--n];
  return at;
}

void on_fault(int signal, siginfo_t* info, void*) {
  // A signal that another process or thread sent carries no fault address.
  const bool sent = info->si_code <= 0;
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (!sent && stack_low != 0 && address < stack_low + page_size && address + below_stack_window >= stack_low) {
    char system_name[17] = {};
    const char* name = shell::this_thread_name();
    if (!name) {
      if (::prctl(PR_GET_NAME, system_name, 0, 0, 0) != 0) std::strcpy(system_name, "<unknown>");
      name = system_name;
    }
    char line[128];
    std::size_t at = 0;
    at = append(line, at, sizeof line, "thread '");
    at = append(line, at, sizeof line, name);
    at = append(line, at, sizeof line, "' (");
    at = append_number(line, at, sizeof line, static_cast<unsigned long>(::gettid()));
    at = append(line, at, sizeof line, ") has overflowed its stack\n");
    write_all(line, at);
  }
  // Not ours to handle further: the previous action (normally the default) takes the repeated fault.
  ::sigaction(signal, signal == SIGBUS ? &previous_bus : &previous_segv, nullptr);
  // A sent signal does not come again on return: raise it once more, so that it still meets that action
  // (it stays blocked until this handler returns).
  if (sent) ::raise(signal);
}

}  // namespace

void install_stack_overflow_handler() {
  static const bool installed = [] {
    page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &previous_segv);
    ::sigaction(SIGBUS, &action, &previous_bus);
    return true;
  }();
  (void)installed;
}

void guard_this_thread(const char* name) {
  shell::name_this_thread(name);

  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
    void* address = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attr, &address, &size) == 0) stack_low = reinterpret_cast<std::uintptr_t>(address);
    ::pthread_attr_destroy(&attr);
  }

  if (alt_stack) return;
  void* memory = ::mmap(nullptr, alt_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;  // no report then, but the fault still ends the process
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = alt_stack_size;
  if (::sigaltstack(&stack, nullptr) != 0) {
    ::munmap(memory, alt_stack_size);
    return;
  }
  alt_stack = memory;
}

void unguard_this_thread() {
  stack_low = 0;
  if (!alt_stack) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
  ::munmap(alt_stack, alt_stack_size);
  alt_stack = nullptr;
}

}  // namespace vexlora
