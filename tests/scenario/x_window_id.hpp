#pragma once
// Kept apart because the X headers define macros (None, Bool, Status) that clash with GoogleTest.

#include <gtk/gtk.h>

#include <cstdint>

namespace vexlora::scenario {

// The X window of a shown widget (ids are handed out in creation order); the largest value when it has none.
std::uint64_t x_window_id(GtkWidget* widget);

}  // namespace vexlora::scenario
