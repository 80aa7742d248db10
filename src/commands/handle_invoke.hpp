#pragma once
// The command handler: the native end of every call that the page makes through the command bridge.

#include "shell/command_call.hpp"

namespace vexlora {

// True when the call names one of the six question-bank commands; the call has then been answered
// exactly once. False for any other name: the call is released unanswered and the bridge rejects it.
bool handle_invoke(shell::CommandCall call);

}  // namespace vexlora
