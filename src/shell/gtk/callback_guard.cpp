#include "shell/gtk/callback_guard.hpp"

#include <string>

#include "shell/fatal_stop.hpp"

namespace vexlora::shell::gtk {

void carry_out_of_callback(App& app, std::exception_ptr stop) {
  if (!app.stop) app.stop = std::move(stop);
  // Outside gtk_main (the scenario tests pump the context themselves) there is no loop to quit; the
  // caller looks at app.stop after each step.
  if (gtk_main_level() > 0) gtk_main_quit();
}

void carry_unexpected_out_of_callback(App& app, const char* what, std::source_location where) {
  try {
    report_fatal(std::string("unexpected exception in a callback: ") + what, where);
  } catch (...) {
  }
  carry_out_of_callback(app, std::make_exception_ptr(FatalStop{}));
}

}  // namespace vexlora::shell::gtk
