#include "db/byte_scan.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vexlora::db;

// Each text lives in a heap block of exactly its size, so that a read past either end is caught by the
// address sanitizer; copies go between guard bytes that must stay as they are.
struct Block {
  std::unique_ptr<char[]> bytes;
  std::size_t size;

  explicit Block(const std::string& text)
      : bytes(std::make_unique<char[]>(text.size() == 0 ? 1 : text.size())), size(text.size()) {
    std::memcpy(bytes.get(), text.data(), text.size());
  }
  const char* data() const { return size == 0 ? nullptr : bytes.get(); }
};

template <class Kind>
std::size_t reference_prefix(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && !Kind::byte(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// A text of `size` bytes drawn from `clean`, varied so that no block looks like the next.
std::string clean_text(std::size_t size, std::string_view clean) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = clean[(i * 7) % clean.size()];
  return text;
}

// Bytes of no kind, and for each kind the bytes of the other kinds, which it must pass over.
constexpr std::string_view printable = "abcXYZ019 ~!#$%&'()*+,-./:;<=>?@[]^_`{|}\x7f";

template <class Kind>
void check_every_length_and_place(std::string_view clean, const std::vector<char>& marked) {
  constexpr std::size_t guard = 32;
  for (std::size_t size = 0; size <= 200; ++size) {
    // No marked byte, then one at each place, then two (the first counts).
    std::vector<std::string> texts{clean_text(size, clean)};
    for (std::size_t at = 0; at < size; ++at) {
      for (char m : marked) {
        std::string text = clean_text(size, clean);
        text[at] = m;
        texts.push_back(text);
        if (at + 1 < size) {
          text[size - 1] = marked.front();
          texts.push_back(text);
        }
      }
    }
    for (const std::string& text : texts) {
      const Block from(text);
      const std::size_t expected = reference_prefix<Kind>(text);
      ASSERT_EQ(clean_prefix<Kind>(from.data(), size), expected) << testing::PrintToString(text);

      std::vector<char> to(size + 2 * guard, '#');
      ASSERT_EQ(copy_clean_prefix<Kind>(from.data(), size, to.data() + guard), expected)
          << testing::PrintToString(text);
      ASSERT_EQ(std::string(to.data() + guard, size), text);
      ASSERT_EQ(std::string(to.data(), guard), std::string(guard, '#'));
      ASSERT_EQ(std::string(to.data() + guard + size, guard), std::string(guard, '#'));
    }
  }
}

TEST(ByteScan, FindsTheFirstNonAsciiByteAtEveryLengthAndPlace) {
  check_every_length_and_place<NonAsciiByte>(std::string(printable) + "\"\\\n" + std::string(1, '\0'),
                                             {'\x80', '\xC3', '\xFF'});
}

TEST(ByteScan, FindsTheFirstByteThatJsonEscapesAtEveryLengthAndPlace) {
  check_every_length_and_place<JsonSpecialByte>(std::string(printable) + "\x80\xC3\xA9\xFF",
                                                {'"', '\\', '\0', '\n', '\x1F'});
}

TEST(ByteScan, FindsTheFirstByteThatIsNotPlainAsciiAtEveryLengthAndPlace) {
  check_every_length_and_place<NonPlainByte>(printable, {'"', '\\', '\0', '\x1F', '\x80', '\xFF'});
}

TEST(ByteScan, KindsTellTheirBytesApart) {
  // The neighbours of the marked ranges are of no kind, and non-ASCII bytes need no escape.
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<unsigned char>(b);
    const std::string one(1, static_cast<char>(b));
    const bool special = b < 0x20 || b == '"' || b == '\\';
    EXPECT_EQ(clean_prefix<NonAsciiByte>(one.data(), 1), b >= 0x80 ? 0u : 1u) << b;
    EXPECT_EQ(clean_prefix<JsonSpecialByte>(one.data(), 1), special ? 0u : 1u) << b;
    EXPECT_EQ(clean_prefix<NonPlainByte>(one.data(), 1), special || b >= 0x80 ? 0u : 1u) << b;
    EXPECT_EQ(NonPlainByte::byte(u), special || b >= 0x80) << b;
  }
}

TEST(ByteScan, CopiesEveryLengthExactly) {
  constexpr std::size_t guard = 32;
  for (std::size_t size = 0; size <= 200; ++size) {
    const std::string text = clean_text(size, printable);
    const Block from(text);
    std::vector<char> to(size + 2 * guard, '#');
    copy_bytes(to.data() + guard, from.data(), size);
    EXPECT_EQ(std::string(to.data() + guard, size), text) << size;
    EXPECT_EQ(std::string(to.data(), guard) + std::string(to.data() + guard + size, guard),
              std::string(2 * guard, '#'))
        << size;
  }
}

}  // namespace
