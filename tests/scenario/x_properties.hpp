#pragma once
// What the window manager reads from a shown window. Kept apart because the X headers define macros (None,
// Bool, Status) that clash with GoogleTest.

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace vexlora::scenario {

// The functions field of the window's _MOTIF_WM_HINTS, when the window has the property and the field is
// marked as set.
std::optional<unsigned long> motif_functions(GtkWidget* window);

// The class part of the window's WM_CLASS; empty when it has none.
std::string wm_class_name(GtkWidget* window);

}  // namespace vexlora::scenario
