/*
 * Tests find_utf8_fault, which gives the index of the first ill-formed sequence and its length, or
 * no length when the text ends inside a sequence. It also tests describe, which words both cases,
 * and utf8_lossy, which swaps each faulty sequence for one replacement character.
 */
#include "db/utf8.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vexlora::db;

TEST(Utf8Fault, FindsTheFirstBadSequenceAndItsLength) {
  struct Case {
    std::string text;
    std::optional<Utf8Fault> fault;
  };
  // The length counts the lead byte and the continuation bytes still acceptable when the sequence
  // broke. E2 82 then 'A' at index 1 gives 2, while a lead whose very next byte is out of range
  // gives 1.
  const auto bad = [](std::size_t i, std::size_t n) { return std::optional<Utf8Fault>(Utf8Fault{i, n}); };
  const auto cut = [](std::size_t i) { return std::optional<Utf8Fault>(Utf8Fault{i, std::nullopt}); };
  const Case cases[] = {
      {"", std::nullopt},
      {"plain ASCII text that is longer than eight bytes", std::nullopt},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", std::nullopt},  // é € 😀 U+10FFFF
      {"\xED\x9F\xBF", std::nullopt},                                             // U+D7FF
      {"abc\xFF", bad(3, 1)},
      {"\x80", bad(0, 1)},
      {"\xC0\xAF", bad(0, 1)},            // overlong '/'
      {"\xC1\xBF", bad(0, 1)},
      {"\xE0\x80\x80", bad(0, 1)},        // overlong
      {"\xED\xA0\x80", bad(0, 1)},        // surrogate U+D800
      {"\xF0\x80\x80\x80", bad(0, 1)},    // overlong
      {"\xF4\x90\x80\x80", bad(0, 1)},    // above U+10FFFF
      {"\xF5\x80\x80\x80", bad(0, 1)},
      {"x\xE2\x82" "A", bad(1, 2)},       // bad third byte
      {"\xF0\x9F\x98" "A", bad(0, 3)},
      {"\xC3" "A", bad(0, 1)},
      {"0123456789\xC3", cut(10)},        // ends inside a sequence
      {"\xE2\x82", cut(0)},
      {"\xF0\x9F\x98", cut(0)},
      {"\xE0\x80", bad(0, 1)},            // wrong before the end: not incomplete
      {"ok\xC3\xA9\xFF\xFF", bad(4, 1)},
  };
  // Index and length are compared only when both sides found a fault.
  for (const auto& c : cases) {
    auto found = find_utf8_fault(c.text);
    ASSERT_EQ(found.has_value(), c.fault.has_value()) << testing::PrintToString(c.text);
    if (!found) continue;
    EXPECT_EQ(found->index, c.fault->index) << testing::PrintToString(c.text);
    EXPECT_EQ(found->length, c.fault->length) << testing::PrintToString(c.text);
  }
}

TEST(Utf8Fault, IsFoundWhereverItStandsInALongerText) {
  // A single bad byte is planted at every position of texts up to 40 bytes, so the reported index
  // must be exact wherever it stands.
  for (std::size_t size = 1; size <= 40; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      std::string text(size, 'a');
      text[at] = '\xFF';
      auto found = find_utf8_fault(text);
      ASSERT_TRUE(found.has_value()) << size << " " << at;
      EXPECT_EQ(found->index, at) << size;
      // A well-formed two-byte letter there instead is no fault.
      if (at + 1 < size) {
        text[at] = '\xC3';
        text[at + 1] = '\xA9';
        EXPECT_FALSE(find_utf8_fault(text).has_value()) << size << " " << at;
      }
    }
  }
}

TEST(Utf8Fault, DescribesBothFaults) {
  EXPECT_EQ(describe(Utf8Fault{3, 2}), "invalid utf-8 sequence of 2 bytes from index 3");
  EXPECT_EQ(describe(Utf8Fault{0, std::nullopt}), "incomplete utf-8 byte sequence from index 0");
}

TEST(Utf8Lossy, ReplacesEachBadSequenceWithOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"/tmp/bank.db", "/tmp/bank.db"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"/tmp/\xFF" "bank.db", "/tmp/" + r + "bank.db"},
      {"\xFF\xFE", r + r},
      {"a\xF0\x9F\x98" "b", "a" + r + "b"},  // a three-byte prefix is one sequence
      {"a\xED\xA0\x80" "b", "a" + r + r + r + "b"},
      {"end\xE2\x82", "end" + r},
  };
  // The number of replacements follows the fault lengths. F0 9F 98 before 'b' is one fault of 3
  // bytes and one replacement, while ED A0 80 fails at length 1 three times in a row and gives
  // three.
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << testing::PrintToString(c.in);
}

}  // namespace
