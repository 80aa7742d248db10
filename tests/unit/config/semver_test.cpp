/*
 * Tests parse_semver: which texts it accepts and the fields it fills, which texts it refuses, and
 * that a refusal names the faulty part.
 */
#include "config/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexlora::config {
namespace {

struct GoodCase {
  std::string text;
  SemVer version;
};

TEST(ParseSemver, ReadsEveryPart) {
  // The cases cover pre-release and build parts on their own and together. Hyphens inside
  // identifiers are allowed, and a major of 18446744073709551615, the full u64 range, is accepted.
  const std::vector<GoodCase> cases = {
      {"1.0.0", {1, 0, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-alpha", {1, 2, 3, "alpha", ""}},
      {"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
      {"1.2.3-0.3.7", {1, 2, 3, "0.3.7", ""}},
      {"1.2.3-x-y-z.--", {1, 2, 3, "x-y-z.--", ""}},
      {"1.2.3-0a", {1, 2, 3, "0a", ""}},
      {"1.2.3+build.5", {1, 2, 3, "", "build.5"}},
      {"1.2.3+001", {1, 2, 3, "", "001"}},  // build identifiers may start with zeros
      {"1.2.3+exp.sha-5114f85", {1, 2, 3, "", "exp.sha-5114f85"}},
      {"1.2.3-rc.1+build-7.x", {1, 2, 3, "rc.1", "build-7.x"}},
      {"18446744073709551615.0.1", {18446744073709551615ull, 0, 1, "", ""}},
  };
  for (const GoodCase& c : cases) {
    const auto parsed = parse_semver(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.version) << c.text;
  }
}

TEST(ParseSemver, RefusesWhatIsNoSemanticVersion) {
  // Refused: missing or extra parts, a v prefix or whitespace, leading zeros in numbers and in
  // numeric pre-release identifiers, empty identifiers, a second '+', a non-ASCII build, and
  // numbers past the u64 range.
  for (std::string text : {"", "1", "1.0", "1.0.", ".1.0", "1..0", "1.0.0.0", "v1.0.0", " 1.0.0", "1.0.0 ",
                           "01.0.0", "1.00.0", "1.0.01", "-1.0.0", "1.0.x", "1.0.0-", "1.0.0+", "1.0.0-+b",
                           "1.0.0-a..b", "1.0.0-01", "1.0.0-a.00", "1.0.0-a_b", "1.0.0+b..c", "1.0.0+b+c",
                           "1.0.0+é", "18446744073709551616.0.0", "1.0.99999999999999999999"}) {
    EXPECT_FALSE(parse_semver(text).has_value()) << '"' << text << '"';
  }
}

TEST(ParseSemver, SaysWhatIsWrong) {
  const auto parsed = parse_semver("1.02.0");
  ASSERT_FALSE(parsed.has_value());
  // Only the presence of "minor" in the message is required; the rest of its wording is free.
  EXPECT_NE(parsed.error().find("minor"), std::string::npos) << parsed.error();
}

}  // namespace
}  // namespace vexlora::config
