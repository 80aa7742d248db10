#pragma once
// UTF-8 checking (RFC 3629) for text read from the bank and for the bank's path.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vexlora::db {

// The first ill-formed spot of a text. `length` is the number of bytes of the bad sequence (its longest
// well-formed prefix, at least 1); none when the text ends inside a sequence that starts at `index`.
struct Utf8Fault {
  std::size_t index = 0;
  std::optional<std::size_t> length;
};

std::optional<Utf8Fault> find_utf8_fault(std::string_view text);

// "invalid utf-8 sequence of {n} bytes from index {i}" or "incomplete utf-8 byte sequence from index {i}".
std::string describe(const Utf8Fault& fault);

// The text with each ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

}  // namespace vexlora::db
