#pragma once
// The fatal stop: a condition that cannot occur in a sound installation. The report goes to standard
// error, then the thread unwinds with a FatalStop; on the main thread the unwinding ends in the process
// entry, which returns 101. Code that runs inside a C callback (GLib, WebKit, SQLite) must catch it and
// hand it on through carry_out_of_callback instead of letting it cross the C frame.

#include <exception>
#include <source_location>
#include <string_view>

namespace vexlora::shell {

// Thrown by fatal_stop after the report is written; carries nothing, since the report is already out.
struct FatalStop {};

inline constexpr int fatal_exit_code = 101;

// Writes "thread '{name}' ({number}) stopped at {file}:{line}:{column}:" and the message, each on
// its own line, to standard error.
void report_fatal(std::string_view message, std::source_location where);

[[noreturn]] void fatal_stop(std::string_view message,
                             std::source_location where = std::source_location::current());

// "{fixed}: {cause}", for a stop that an underlying error caused.
[[noreturn]] void fatal_stop(std::string_view fixed, std::string_view cause,
                             std::source_location where = std::source_location::current());

}  // namespace vexlora::shell
