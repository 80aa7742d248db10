/*
 * Creates the per-run invoke key from kernel random bytes spelled as hex, and compares a received
 * key with it without stopping at the first byte that differs.
 */
#include "shell/invoke_key.hpp"

#include <sys/random.h>

#include <cerrno>

#include "shell/fatal_stop.hpp"
#include "shell/os_error.hpp"

namespace vexlora::shell {

std::string make_invoke_key() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked, so the loop resumes at `filled`; a call interrupted
  // by a signal (EINTR) is retried.
  while (filled < sizeof bytes) {
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      fatal_stop("unable to create the invoke key", os_error_text(err));
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  key.reserve(2 * sizeof bytes);
  for (unsigned char b : bytes) {
    // High nibble first, so a byte 0x3c gives "3c".
    key += digits[b >> 4];
    key += digits[b & 0xf];
  }
  return key;
}

bool invoke_key_matches(std::string_view expected, std::string_view received) {
  if (expected.size() != received.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    diff |= static_cast<unsigned char>(expected[i] ^ received[i]);
  return diff == 0;
}

}  // namespace vexlora::shell
