#pragma once

namespace vexlora {

// Prepares the main thread, runs start-up and turns the outcome into the exit code: 0 when it came back,
// 101 when a fatal stop unwound out of it. The parameter lets test executables start up differently.
int process_entry();
int process_entry(void (*start_up)());

}  // namespace vexlora
