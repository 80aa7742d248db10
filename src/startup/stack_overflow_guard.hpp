#pragma once
// Stack overflow report. A thread that runs into its stack's guard page gets SIGSEGV on an alternate signal
// stack; the handler writes "thread '{name}' ({tid}) has overflowed its stack", puts the previous action
// back and returns, so that the repeated fault ends the process with the system's status. A SIGSEGV or SIGBUS
// that was sent rather than caused is passed on the same way.

namespace vexlora {

// Once per process, before the first guarded thread.
void install_stack_overflow_handler();

// On every thread that we start, at its beginning: names the thread (shell::name_this_thread), gives it an
// alternate signal stack and records its stack bounds for the handler.
void guard_this_thread(const char* name);

// Before a guarded thread ends: releases its alternate stack.
void unguard_this_thread();

}  // namespace vexlora
