#pragma once

#include <string>
#include <string_view>

namespace vexlora::shell {

// 128 random bits from the kernel as 32 lower-case hex digits; a new key for every run. A kernel that cannot
// give random bytes is a fatal stop.
std::string make_invoke_key();

// Compares in time that depends only on the lengths, so that the page cannot learn the key byte by byte.
bool invoke_key_matches(std::string_view expected, std::string_view received);

}  // namespace vexlora::shell
