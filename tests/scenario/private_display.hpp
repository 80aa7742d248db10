#pragma once
// A private X server for one test process. Xvfb picks a free display number itself (-displayfd), so any
// number of test processes can start at once without racing for one.

#include <sys/types.h>

#include <expected>
#include <string>

namespace vexlora::test {

inline constexpr int display_width = 1920;
inline constexpr int display_height = 1080;

struct PrivateDisplay {
  pid_t pid = -1;
  std::string name;  // ":N"

  PrivateDisplay() = default;
  PrivateDisplay(PrivateDisplay&& other) noexcept;
  PrivateDisplay& operator=(PrivateDisplay&&) = delete;
  PrivateDisplay(const PrivateDisplay&) = delete;
  ~PrivateDisplay();  // stops the server
};

// Starts Xvfb with one 1920x1080 screen and waits until it accepts clients. The server also ends when
// this process dies. Call before any thread is started.
std::expected<PrivateDisplay, std::string> start_private_display();

}  // namespace vexlora::test
