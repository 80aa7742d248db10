/*
 * Finds the executable's folder by reading the /proc/self/exe link, and resource_dir returns that
 * folder whatever the App.
 */
#include "shell/executable_dir.hpp"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "shell/os_error.hpp"

namespace vexlora::shell {

std::expected<std::string, ShellError> executable_dir() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      int err = errno;
      return std::unexpected(ShellError{"cannot read /proc/self/exe: " + os_error_text(err)});
    }
    // readlink truncates silently, so only n below the buffer size proves the whole path came
    // back; otherwise the buffer doubles, 4096 to 8192, and the read repeats.
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string exe(buf.data(), static_cast<std::size_t>(n));
      auto slash = exe.rfind('/');
      if (slash == std::string::npos) return std::unexpected(ShellError{"no parent folder: " + exe});
      // An executable at /app gives slash 0 and the folder "/" rather than an empty string.
      return slash == 0 ? std::string("/") : exe.substr(0, slash);
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace vexlora::shell

namespace vexlora::shell {

// On this platform the resource directory is the executable's folder, whatever the application.
std::expected<std::string, ShellError> resource_dir(const App&) { return executable_dir(); }

}  // namespace vexlora::shell
