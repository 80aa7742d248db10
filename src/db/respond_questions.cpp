/*
 * Turns a question command's outcome into its reply: a failure is rejected with its text as a JSON
 * string, and a success is resolved with the JSON list.
 */
#include "db/respond_questions.hpp"

#include "db/json_writer.hpp"

namespace vexlora::db {

void respond_questions(shell::Responder& responder, std::expected<std::vector<Question>, std::string> outcome) {
  if (!outcome) {
    responder.reject(json_string(outcome.error()));
    return;
  }
  std::string text;
  text.reserve(128);
  {
    const std::vector<Question> questions = std::move(*outcome);  // released before the reply goes out
    append_json(text, questions);
  }
  responder.resolve(std::move(text));
}

}  // namespace vexlora::db
