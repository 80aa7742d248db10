/*
 * Parses semantic version text by cutting parts off the end: build metadata after the first '+',
 * then a pre-release part after the first '-' of what remains, then the three dot-separated
 * numbers. Two helpers check the parts and return short error texts, and the first failure is
 * passed back unchanged.
 */
#include "config/semver.hpp"

#include <limits>

namespace vexlora::config {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A version number: decimal digits, no leading zero unless it is "0", within 64 bits.
std::expected<std::uint64_t, std::string> parse_number(std::string_view text, std::string_view what) {
  if (text.empty()) return std::unexpected("empty " + std::string{what} + " version");
  // "0" passes and "01" fails; because this runs before the digit test, "0x" reports a leading
  // zero.
  if (text.size() > 1 && text.front() == '0') {
    return std::unexpected("leading zero in " + std::string{what} + " version");
  }
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::unexpected("unexpected character in " + std::string{what} + " version");
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit fits only if value ≤ (max − digit) / 10. With "18446744073709551616" the
    // last step has value 1844674407370955161 against a limit of 1844674407370955160, so it is
    // refused, while the final digit 5 would pass.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::unexpected(std::string{what} + " version out of range");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; in a pre-release part a purely numeric identifier
// has no leading zero.
std::expected<void, std::string> check_identifiers(std::string_view text, std::string_view what,
                                                   bool numeric_without_leading_zero) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view identifier = text.substr(start, end - start);
    if (identifier.empty()) return std::unexpected("empty identifier in " + std::string{what});
    bool numeric = true;
    for (char c : identifier) {
      if (!is_identifier_char(c)) return std::unexpected("unexpected character in " + std::string{what});
      numeric = numeric && is_digit(c);
    }
    // Only the pre-release part asks for this: "1.0.0-01" is refused, while "1.0.0+01" and "0a"
    // pass.
    if (numeric_without_leading_zero && numeric && identifier.size() > 1 && identifier.front() == '0') {
      return std::unexpected("leading zero in " + std::string{what});
    }
    // A trailing dot leaves an empty last identifier, so "alpha." fails on the next pass.
    if (end == text.size()) return {};
    start = end + 1;
  }
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  SemVer version;

  // The '+' is cut first because build metadata may contain '-'. For "1.0.0-rc.1+b-7", this leaves
  // "1.0.0-rc.1" to split at '-'.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (auto checked = check_identifiers(build, "build metadata", false); !checked) {
      return std::unexpected(checked.error());
    }
    version.build = build;
    text = text.substr(0, plus);
  }

  const std::size_t minus = text.find('-');
  if (minus != std::string_view::npos) {
    const std::string_view pre_release = text.substr(minus + 1);
    if (auto checked = check_identifiers(pre_release, "pre-release", true); !checked) {
      return std::unexpected(checked.error());
    }
    version.pre_release = pre_release;
    text = text.substr(0, minus);
  }

  const std::size_t first_dot = text.find('.');
  const std::size_t second_dot = first_dot == std::string_view::npos ? first_dot : text.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) {
    return std::unexpected(std::string{"expected MAJOR.MINOR.PATCH"});
  }
  auto major = parse_number(text.substr(0, first_dot), "major");
  if (!major) return std::unexpected(major.error());
  auto minor = parse_number(text.substr(first_dot + 1, second_dot - first_dot - 1), "minor");
  if (!minor) return std::unexpected(minor.error());
  auto patch = parse_number(text.substr(second_dot + 1), "patch");
  if (!patch) return std::unexpected(patch.error());

  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace vexlora::config
