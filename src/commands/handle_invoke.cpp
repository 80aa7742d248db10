/*
 * Dispatches a command call by name to one of six runners in a fixed table. Each runner decodes
 * its arguments from the payload, runs its question-bank query, and answers through the call's
 * responder. On every path a runner resolves or rejects exactly once. A bad argument is rejected
 * before any query runs.
 */
#include "commands/handle_invoke.hpp"

#include <string_view>

#include "commands/arguments.hpp"
#include "commands/question_bank_commands.hpp"
#include "db/json_writer.hpp"
#include "db/respond_questions.hpp"

namespace vexlora {
namespace {

// The message is sent as a JSON string literal, so a rejection body always parses as JSON on the
// page.
void reject(shell::Responder& responder, std::string_view message) { responder.reject(db::json_string(message)); }

template <class T>
void respond(shell::Responder& responder, const CommandResult<T>& result) {
  // On success the result is serialised with db::to_json; on failure the query's error text is
  // rejected as a JSON string.
  if (result)
    responder.resolve(db::to_json(*result));
  else
    reject(responder, result.error());
}

void run_get_exams(shell::CommandCall& call) { respond(call.responder, get_exams()); }

void run_get_subjects(shell::CommandCall& call) {
  auto exam_name = decode_text(call.payload, "get_subjects", "examName");
  // Returning the void call ends the runner at once, so no query runs after an argument fails.
  if (!exam_name) return reject(call.responder, exam_name.error());
  respond(call.responder, get_subjects(*exam_name));
}

void run_get_years(shell::CommandCall& call) {
  auto subject_id = decode_i64(call.payload, "get_years", "subjectId");
  if (!subject_id) return reject(call.responder, subject_id.error());
  respond(call.responder, get_years(*subject_id));
}

void run_get_questions(shell::CommandCall& call) {
  auto subject_id = decode_i64(call.payload, "get_questions", "subjectId");
  if (!subject_id) return reject(call.responder, subject_id.error());
  // examYear is decoded only after subjectId succeeds, so a payload missing both keys is rejected
  // naming subjectId.
  auto exam_year = decode_i64(call.payload, "get_questions", "examYear");
  if (!exam_year) return reject(call.responder, exam_year.error());
  db::respond_questions(call.responder, get_questions(*subject_id, *exam_year));
}

void run_get_random_questions(shell::CommandCall& call) {
  auto exam_name = decode_text(call.payload, "get_random_questions", "examName");
  if (!exam_name) return reject(call.responder, exam_name.error());
  auto count = decode_i64(call.payload, "get_random_questions", "count");
  if (!count) return reject(call.responder, count.error());
  db::respond_questions(call.responder, get_random_questions(*exam_name, *count));
}

void run_db_stats(shell::CommandCall& call) { respond(call.responder, db_stats()); }

struct Command {
  std::string_view name;
  void (*run)(shell::CommandCall&);
};

constexpr Command commands[] = {
    {"get_exams", run_get_exams},
    {"get_subjects", run_get_subjects},
    {"get_years", run_get_years},
    {"get_questions", run_get_questions},
    {"get_random_questions", run_get_random_questions},
    {"db_stats", run_db_stats},
};

}  // namespace

// The call is taken by value, and the matching runner works on it by reference. For a name not in
// the table, the responder goes out of scope here without being used.
bool handle_invoke(shell::CommandCall call) {
  for (const Command& command : commands) {
    if (call.name == command.name) {
      command.run(call);
      return true;
    }
  }
  return false;
}

}  // namespace vexlora
