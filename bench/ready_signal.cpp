#include "ready_signal.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

namespace vexlora::bench {
namespace {

gboolean on_input(gint fd, GIOCondition, gpointer window) {
  char buffer[256];
  ssize_t n;
  do {
    n = ::read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n > 0) return G_SOURCE_CONTINUE;  // the runner sends nothing; stray bytes are ignored
  gtk_window_close(GTK_WINDOW(window));
  return G_SOURCE_REMOVE;
}

}  // namespace

void announce_ready(std::string_view details) {
  // The runner reads the same clock (CLOCK_MONOTONIC) to time from before it spawned us.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::string line = "ready " + std::to_string(std::chrono::nanoseconds(now).count());
  if (!details.empty()) {
    line += ' ';
    line += details;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void close_at_end_of_input(GtkWindow* window) {
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, window);
}

}  // namespace vexlora::bench
