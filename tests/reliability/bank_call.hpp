#pragma once
// Calls into the command handler as the page makes them, with what each call was answered.

#include <array>
#include <string>
#include <string_view>

namespace vexlora::test {

struct CallAnswer {
  bool handled = false;
  int replies = 0;  // how often the responder was used
  bool ok = false;
  std::string body;  // JSON text
};

// One call with its arguments as JSON text.
CallAnswer call_command(std::string_view name, std::string_view arguments);

struct CommandCase {
  std::string_view name;
  std::string_view arguments;
  std::string_view sql;  // the statement that the command prepares first
};

// Each of the six commands with arguments that the fixtures of these tests answer.
const std::array<CommandCase, 6>& every_command();

// The body of a failure reply that carries `message`.
std::string failure_body(std::string_view message);

// The engine's text for `sql` meeting a missing table in a bank made by `schema_sql`, in the form the
// commands report it ("{message} in {sql} at offset {n}" when the engine knows the position).
std::string missing_table_message(std::string_view schema_sql, std::string_view sql);

}  // namespace vexlora::test
