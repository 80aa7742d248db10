// The bundle icons in icons/, read on their own terms: the sizes their names promise, and an .icns that holds
// the same two PNGs as the folder. (The 16x16 image of icon.ico is checked with the embedded window icon.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexlora::config {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_icon(const std::string& name) {
  const std::string path = std::string{VEXLORA_ICONS_DIR} + "/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t read_be32(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | bytes.at(at + i);
  return value;
}

std::string read_tag(const Bytes& bytes, std::size_t at) {
  return {reinterpret_cast<const char*>(&bytes.at(at)), 4};
}

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
};

// The IHDR of a PNG whose chunks run, whole, from the signature to a final IEND.
::testing::AssertionResult read_png(const Bytes& png, PngHeader& header) {
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(std::begin(signature), std::end(signature), png.begin())) {
    return ::testing::AssertionFailure() << "no PNG signature";
  }
  std::size_t at = 8;
  bool first = true;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = read_be32(png, at);
    const std::string kind = read_tag(png, at + 4);
    if (length > png.size() - at - 12) return ::testing::AssertionFailure() << "chunk " << kind << " overruns the file";
    if (first != (kind == "IHDR")) return ::testing::AssertionFailure() << "IHDR is not the first chunk";
    if (kind == "IHDR") {
      if (length != 13) return ::testing::AssertionFailure() << "IHDR of " << length << " bytes";
      header = {read_be32(png, at + 8), read_be32(png, at + 12), png[at + 16], png[at + 17]};
    }
    first = false;
    at += 12 + length;
    if (kind == "IEND") {
      if (at != png.size()) return ::testing::AssertionFailure() << "bytes after IEND";
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "no IEND";
}

TEST(BundleIcons, EachPngHasTheSizeItsNameSays) {
  const std::map<std::string, std::uint32_t> sides = {
      {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
  for (const auto& [name, side] : sides) {
    SCOPED_TRACE(name);
    PngHeader header;
    ASSERT_TRUE(read_png(read_icon(name), header));
    EXPECT_EQ(header.width, side);
    EXPECT_EQ(header.height, side);
    EXPECT_EQ(header.bit_depth, 8);
    EXPECT_EQ(header.colour_type, 6) << "RGBA, so that the rounded corners stay transparent";
  }
}

TEST(BundleIcons, IcnsHoldsThe128AndThe256Png) {
  const Bytes icns = read_icon("icon.icns");
  ASSERT_GE(icns.size(), 8u);
  ASSERT_EQ(read_tag(icns, 0), "icns");
  ASSERT_EQ(read_be32(icns, 4), icns.size());

  // Each entry: a four-letter type, then its length counting these eight bytes, then its data.
  std::map<std::string, Bytes> entries;
  for (std::size_t at = 8; at < icns.size();) {
    ASSERT_LE(at + 8, icns.size()) << "truncated entry header";
    const std::uint32_t length = read_be32(icns, at + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(length, icns.size() - at) << "entry overruns the file";
    const auto data = icns.begin() + static_cast<std::ptrdiff_t>(at + 8);
    ASSERT_TRUE(entries.emplace(read_tag(icns, at), Bytes(data, data + (length - 8))).second) << "repeated entry";
    at += length;
  }

  // 'ic07' is the 128x128 image, 'ic08' the 256x256 one; both are the folder's PNGs, byte for byte.
  const std::map<std::string, std::pair<std::string, std::uint32_t>> expected = {
      {"ic07", {"128x128.png", 128}}, {"ic08", {"128x128@2x.png", 256}}};
  ASSERT_EQ(entries.size(), expected.size());
  for (const auto& [tag, png] : expected) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(entries.contains(tag));
    PngHeader header;
    ASSERT_TRUE(read_png(entries[tag], header));
    EXPECT_EQ(header.width, png.second);
    EXPECT_EQ(header.height, png.second);
    EXPECT_EQ(entries[tag], read_icon(png.first));
  }
}

}  // namespace
}  // namespace vexlora::config
