#pragma once
// Answers a question command: the JSON list on success, the failure text as a JSON string otherwise.

#include <expected>
#include <string>
#include <vector>

#include "db/records.hpp"
#include "shell/command_call.hpp"

namespace vexlora::db {

void respond_questions(shell::Responder& responder, std::expected<std::vector<Question>, std::string> outcome);

}  // namespace vexlora::db
