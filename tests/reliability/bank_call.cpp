/*
 * Calls handle_invoke directly, as a page call would arrive. It builds a CommandCall from a name
 * and JSON text and records each reply through the responder. The file also lists the six commands
 * with their arguments and the statement each prepares first. missing_table_message reproduces the
 * engine's error text by preparing a statement against a fresh in-memory database built from a
 * schema.
 */
#include "reliability/bank_call.hpp"

#include <sqlite3.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "commands/handle_invoke.hpp"
#include "db/json_writer.hpp"
#include "db/statements.hpp"
#include "shell/command_call.hpp"

namespace vexlora::test {

CallAnswer call_command(std::string_view name, std::string_view arguments) {
  CallAnswer answer;
  shell::CommandCall call;
  call.name = std::string(name);
  // Malformed JSON text makes parse throw.
  call.payload = nlohmann::json::parse(arguments);
  // The answer is captured by reference, so replies must arrive before call_command returns.
  // replies counts them, and the last reply sets ok and body.
  call.responder = shell::Responder([&answer](shell::Reply reply) {
    ++answer.replies;
    answer.ok = reply.ok;
    answer.body = std::move(reply.body);
  });
  answer.handled = handle_invoke(std::move(call));
  return answer;
}

const std::array<CommandCase, 6>& every_command() {
  static const std::array<CommandCase, 6> cases = {{
      {"get_exams", "{}", db::sql::exams},
      {"get_subjects", R"({"examName":"JAMB"})", db::sql::subjects},
      {"get_years", R"({"subjectId":10})", db::sql::years},
      {"get_questions", R"({"subjectId":10,"examYear":2020})", db::sql::questions},
      {"get_random_questions", R"({"examName":"JAMB","count":40})", db::sql::random_questions},
      {"db_stats", "{}", db::sql::count},
  }};
  return cases;
}

std::string failure_body(std::string_view message) { return db::json_string(message); }

std::string missing_table_message(std::string_view schema_sql, std::string_view sql) {
  sqlite3* raw = nullptr;
  // Each call gets a new, empty private database.
  sqlite3_open(":memory:", &raw);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> probe(raw, sqlite3_close);
  // Errors in the schema are not checked.
  sqlite3_exec(probe.get(), std::string(schema_sql).c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v3(probe.get(), sql.data(), static_cast<int>(sql.size()), 0, &statement, nullptr);
  std::string message = sqlite3_errmsg(probe.get());
  const int offset = sqlite3_error_offset(probe.get());
  sqlite3_finalize(statement);
  // The offset is -1 when the engine knows no position. For example, a message m with offset 14
  // gives "m in {sql} at offset 14".
  if (offset >= 0) message += " in " + std::string(sql) + " at offset " + std::to_string(offset);
  return message;
}

}  // namespace vexlora::test
