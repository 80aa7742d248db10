#pragma once
// Semantic versions: "MAJOR.MINOR.PATCH", then an optional pre-release part after "-" and optional build
// metadata after "+".

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vexlora::config {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty when there is none
  std::string build;        // empty when there is none

  bool operator==(const SemVer&) const = default;
};

// The error is a short text naming what is wrong.
std::expected<SemVer, std::string> parse_semver(std::string_view text);

}  // namespace vexlora::config
