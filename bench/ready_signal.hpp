#pragma once
// How the two programs of the start-up benchmark talk to the runner that started them: a line on standard
// output when they are ready, and the end of standard input as the request to quit.

#include <gtk/gtk.h>

#include <string_view>

namespace vexlora::bench {

// Prints "ready <steady-clock nanoseconds>" and, when given, a space and `details`, then flushes.
void announce_ready(std::string_view details = {});

// Closes `window` once standard input ends (or fails).
void close_at_end_of_input(GtkWindow* window);

}  // namespace vexlora::bench
