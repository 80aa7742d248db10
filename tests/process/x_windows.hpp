#pragma once
// What another X client sees of a program's windows. Kept apart from the tests because the X headers
// define macros (None, Bool, Status) that clash with GoogleTest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlora::test {

struct XWindowFacts {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME
  int x = 0, y = 0;   // on the root window
  int width = 0, height = 0;
  std::optional<std::pair<int, int>> min_size;  // WM_NORMAL_HINTS
  std::optional<std::pair<int, int>> max_size;
  std::vector<std::uint32_t> icon;  // _NET_WM_ICON: width, height, then ARGB pixels, per image
  bool mapped = false;
};

// The first top-level window whose title starts with `prefix`, if any is there now.
std::optional<XWindowFacts> find_window(std::string_view prefix);

// Titles of every top-level window (for failure messages).
std::vector<std::string> window_titles();

// Asks the window to close the way a window manager's close button does (WM_DELETE_WINDOW).
bool request_close(unsigned long id);

}  // namespace vexlora::test
