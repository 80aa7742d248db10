#pragma once
// Exceptions never cross a GLib or WebKit callback: each trampoline runs its body through `guarded`, which
// keeps the first stop in the App, quits the loop, and leaves the rethrow to the loop's caller.

#include <exception>
#include <source_location>

#include "shell/fatal_stop.hpp"
#include "shell/gtk/app_state.hpp"

namespace vexlora::shell::gtk {

void carry_out_of_callback(App& app, std::exception_ptr stop);

// Any other exception is a fault of ours: it is reported like a fatal stop and carried out as one.
void carry_unexpected_out_of_callback(App& app, const char* what, std::source_location where);

template <class Body>
void guarded(App& app, Body&& body, std::source_location where = std::source_location::current()) noexcept {
  try {
    body();
  } catch (const FatalStop&) {
    carry_out_of_callback(app, std::current_exception());
  } catch (const std::exception& e) {
    carry_unexpected_out_of_callback(app, e.what(), where);
  } catch (...) {
    carry_unexpected_out_of_callback(app, "unknown exception", where);
  }
}

}  // namespace vexlora::shell::gtk
