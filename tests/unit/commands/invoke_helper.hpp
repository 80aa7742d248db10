#pragma once
// Hands one call to handle_invoke and records how it was answered.

#include <string>

#include <nlohmann/json.hpp>

#include "commands/handle_invoke.hpp"
#include "shell/command_call.hpp"

namespace vexlora::test {

struct Answer {
  bool handled = false;
  int replies = 0;  // how often the responder was used
  shell::Reply reply;
};

inline Answer invoke(std::string name, shell::Payload payload) {
  Answer answer;
  shell::CommandCall call;
  call.name = std::move(name);
  call.payload = std::move(payload);
  call.responder = shell::Responder([&answer](shell::Reply reply) {
    ++answer.replies;
    answer.reply = std::move(reply);
  });
  answer.handled = handle_invoke(std::move(call));
  return answer;
}

// The call with its arguments given as JSON text.
inline Answer invoke_json(std::string name, std::string_view arguments) {
  return invoke(std::move(name), nlohmann::json::parse(arguments));
}

}  // namespace vexlora::test
