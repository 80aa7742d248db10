/*
 * Starts an Xvfb server for the tests on a display number it picks itself, and reads that number
 * back through its -displayfd pipe. It returns the number together with the server's pid.
 * Destroying the PrivateDisplay terminates and reaps that server, and a move hands the pid over so
 * that only one object does so.
 */
#include "scenario/private_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace vexlora::test {
namespace {

// Generous: a loaded machine starting many servers at once can take a few seconds.
constexpr int start_limit_ms = 30000;

std::string os_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// The moved-from object gets pid -1, so its destructor does nothing.
PrivateDisplay::PrivateDisplay(PrivateDisplay&& other) noexcept
    : pid(std::exchange(other.pid, -1)), name(std::move(other.name)) {}

PrivateDisplay::~PrivateDisplay() {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  // Retries on EINTR so the child is reaped and no zombie is left behind.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::expected<PrivateDisplay, std::string> start_private_display() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(os_error("pipe"));
  const std::string screen = std::to_string(display_width) + "x" + std::to_string(display_height) + "x24";
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(os_error("fork"));
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The child gets SIGTERM if the test process dies. This check covers a parent that had already
    // exited before that request took effect.
    if (::getppid() != parent) ::_exit(127);
    // The server writes its display number to fd 3; its chatter goes nowhere.
    ::dup2(fds[1], 3);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                          "-noreset", nullptr};
    ::execvp("Xvfb", const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(fds[1]);

  // The pid is stored before reading, so each early return destroys display and thereby kills and
  // reaps the server.
  PrivateDisplay display;
  display.pid = pid;
  std::string number;
  // Reads one byte at a time until the newline that ends the display number.
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    int ready = ::poll(&p, 1, start_limit_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ::close(fds[0]);
      return std::unexpected(std::string("Xvfb did not report its display in time"));
    }
    char c;
    ssize_t n = ::read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fds[0]);
      return std::unexpected(std::string("Xvfb ended before it reported a display (is it installed?)"));
    }
    if (c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  display.name = ":" + number;
  return display;
}

}  // namespace vexlora::test
