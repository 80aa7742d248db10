#pragma once
// What the display shows, watched from outside the programs: every time something is drawn on the screen
// (the X damage extension, on the root window and so on every window), the whole screen is read back
// (shared memory) and, when it differs from the last reading, the moment is kept with a hash of the
// pixels and the peak memory of the watched program's processes at that moment. The first moment whose
// pixels equal the settled screen is the first frame that shows it.
//
// Kept apart because the X headers define macros (None, Bool, Status) that clash with everything else.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace vexlora::bench {

struct ScreenChange {
  std::chrono::steady_clock::time_point at;  // just before the reading that first showed these pixels
  std::uint64_t pixels = 0;                  // a hash of the whole screen
  double peak_mib = 0;                       // VmHWM of the program and its processes, summed, right after
};

class ScreenWatch {
 public:
  // Watches the display named by DISPLAY; the first change is the screen as it is now.
  static std::expected<ScreenWatch, std::string> start();

  ScreenWatch(ScreenWatch&&) noexcept;
  ScreenWatch& operator=(ScreenWatch&&) noexcept;
  ~ScreenWatch();

  // The program whose processes' memory each later change reads.
  void follow(pid_t program);

  // The moment of the last change so far.
  std::chrono::steady_clock::time_point last_change() const;

  // Stops watching; the changes in order, or why the watch failed.
  std::expected<std::vector<ScreenChange>, std::string> stop();

  struct State;

 private:
  explicit ScreenWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vexlora::bench
