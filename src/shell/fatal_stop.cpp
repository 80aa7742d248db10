/*
 * Writes a fatal report to standard error in a single write, then throws FatalStop; the
 * two-argument form joins its parts and goes through the same path.
 */
#include "shell/fatal_stop.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/thread_name.hpp"

namespace vexlora::shell {

void report_fatal(std::string_view message, std::source_location where) {
  char system_name[64] = "<unnamed>";
  const char* name = this_thread_name();
  // A thread without a name of its own here is reported under the system's thread name.
  if (!name) {
    pthread_getname_np(pthread_self(), system_name, sizeof system_name);
    name = system_name;
  }
  std::string text = "thread '";
  text += name;
  text += "' (";
  text += std::to_string(gettid());
  text += ") stopped at ";
  text += where.file_name();
  text += ':';
  text += std::to_string(where.line());
  text += ':';
  text += std::to_string(where.column());
  text += ":\n";
  text += message;
  text += '\n';
  // One write, so that reports of two threads never interleave within a line.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void fatal_stop(std::string_view message, std::source_location where) {
  report_fatal(message, where);
  throw FatalStop{};
}

void fatal_stop(std::string_view fixed, std::string_view cause, std::source_location where) {
  // For example, "Failed to setup app" with cause "x" gives "Failed to setup app: x".
  std::string message{fixed};
  message += ": ";
  message += cause;
  fatal_stop(message, where);
}

}  // namespace vexlora::shell
