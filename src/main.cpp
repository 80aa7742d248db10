/*
 * Hands the process to the startup entry and returns its status as the exit code.
 */
#include "startup/process_entry.hpp"

int main() { return vexlora::process_entry(); }
