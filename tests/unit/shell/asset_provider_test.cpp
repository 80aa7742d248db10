/*
 * Tests the provider over an asset table of Brotli streams built by a fixture. Lookups decode a
 * stream to its exact bytes or give nothing, listing exposes each key with its stored stream, and
 * page_hashes joins a page's CSP hashes with the global ones. The fixture's add compresses content
 * while add_raw stores bytes as given, which lets broken streams be tested.
 */
#include "shell/asset_provider.hpp"

#include <gtest/gtest.h>

#include <string>

#include "brotli_fixture.hpp"

namespace vexlora::shell {
namespace {

using test::AssetTableFixture;
using test::brotli_compress;
using test::bytes_of;

constexpr std::string_view page_text = "<!DOCTYPE html>\n<html><body>page</body></html>\n";
constexpr std::string_view style_text = "body { color: #E6EDF3; }\n";

// Content that Brotli cannot shrink, large enough that both the stored stream and the decoded file span
// many 4096-byte steps.
std::string incompressible(std::size_t size) {
  std::string text(size, '\0');
  std::uint32_t state = 2463534242u;
  // A xorshift generator from a fixed seed, keeping the low byte of each state, gives the same
  // bytes on every run.
  for (char& c : text) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state & 0xFF);
  }
  return text;
}

class AssetProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.add("/index.html", page_text);
    fixture.add("/css/styles.css", style_text);
    fixture.add("/empty.txt", "");
    // 100,003 bytes is 24 full 4096-byte steps and 1,699 more, so the last step is partial.
    big = incompressible(100'003);
    fixture.add("/big.bin", big);
    repetitive = std::string(300'000, 'a');  // tiny stream, large output
    fixture.add("/repetitive.txt", repetitive);
  }
  AssetTableFixture fixture;
  std::string big;
  std::string repetitive;
};

TEST_F(AssetProviderTest, LookUpGivesTheExactDecodedBytes) {
  const AssetProvider provider = fixture.provider();
  EXPECT_EQ(lookup_asset(provider, "/index.html"), bytes_of(page_text));
  EXPECT_EQ(lookup_asset(provider, "/css/styles.css"), bytes_of(style_text));
  EXPECT_EQ(lookup_asset(provider, "/big.bin"), bytes_of(big));
  EXPECT_EQ(lookup_asset(provider, "/repetitive.txt"), bytes_of(repetitive));
}

TEST_F(AssetProviderTest, AnEmptyFileIsFoundAndEmpty) {
  const auto empty = lookup_asset(fixture.provider(), "/empty.txt");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// No case folding, slash cleanup or leading slash is applied, and the empty key and "/" match
// nothing.
TEST_F(AssetProviderTest, KeysMatchExactlyByteForByte) {
  const AssetProvider provider = fixture.provider();
  for (std::string_view key : {"/INDEX.HTML", "index.html", "/index.html/", "/index.htm", "", "/",
                               "/css//styles.css", "/css\\styles.css"}) {
    EXPECT_FALSE(lookup_asset(provider, key).has_value()) << key;
  }
}

TEST(AssetProviderStreams, AStreamThatDoesNotDecodeCountsAsMissing) {
  std::vector<std::uint8_t> whole = brotli_compress(incompressible(20'000));
  // Half the stream, or all but its last byte, stops before the stream's end.
  std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  std::vector<std::uint8_t> last_byte_missing(whole.begin(), whole.end() - 1);
  std::vector<std::uint8_t> bad_window = whole;
  bad_window[0] = 0x11;  // a window-size code that the format reserves

  AssetTableFixture fixture;
  fixture.add_raw("/garbage", bytes_of("this is not brotli at all, not even close"));
  fixture.add_raw("/no-bytes", {});
  fixture.add_raw("/truncated", truncated);
  fixture.add_raw("/last-byte-missing", last_byte_missing);
  fixture.add_raw("/bad-window", bad_window);
  fixture.add_raw("/whole", whole);
  const AssetProvider provider = fixture.provider();

  // Each broken or empty stream counts as missing rather than giving partial output; the intact
  // copy of the same stream shows the content itself decodes.
  for (std::string_view key : {"/garbage", "/no-bytes", "/truncated", "/last-byte-missing", "/bad-window"}) {
    EXPECT_FALSE(lookup_asset(provider, key).has_value()) << key;
  }
  EXPECT_TRUE(lookup_asset(provider, "/whole").has_value());
}

TEST_F(AssetProviderTest, ListGivesEveryEntryWithItsStoredBytes) {
  const AssetProvider provider = fixture.provider();
  const auto listed = list_assets(provider);
  ASSERT_EQ(listed.size(), fixture.entries.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].key, fixture.entries[i].key);
    // Equal data pointers show the listing points into the fixture's stored streams instead of
    // copying them.
    EXPECT_EQ(listed[i].brotli.data(), fixture.streams[i].data());
    EXPECT_EQ(listed[i].brotli.size(), fixture.streams[i].size());
  }
}

// Own hashes keep their stored order ahead of the global ones. A page listed with no hashes, a
// page with no entry and a key in another case all get the global list alone.
TEST(AssetProviderHashes, PageHashesAreThePagesOwnThenTheGlobalOnes) {
  AssetTableFixture fixture;
  fixture.add("/index.html", page_text);
  fixture.add("/other.html", page_text);
  fixture.add_page_hashes("/index.html", {{CspHashKind::style, "'sha256-style'"},
                                          {CspHashKind::script, "'sha256-inline'"}});
  fixture.add_page_hashes("/empty.html", {});
  fixture.global = {{CspHashKind::script, "'sha256-global'"}};
  const AssetProvider provider = fixture.provider();

  const std::vector<CspHash> own_then_global = {{CspHashKind::style, "'sha256-style'"},
                                                {CspHashKind::script, "'sha256-inline'"},
                                                {CspHashKind::script, "'sha256-global'"}};
  const std::vector<CspHash> global_only = {{CspHashKind::script, "'sha256-global'"}};
  EXPECT_EQ(page_hashes(provider, "/index.html"), own_then_global);
  EXPECT_EQ(page_hashes(provider, "/empty.html"), global_only);
  EXPECT_EQ(page_hashes(provider, "/other.html"), global_only);  // no entry of its own
  EXPECT_EQ(page_hashes(provider, "/INDEX.HTML"), global_only);

  fixture.global.clear();
  // A fresh provider is built so the lookup sees the cleared global list.
  EXPECT_TRUE(page_hashes(fixture.provider(), "/other.html").empty());
}

}  // namespace
}  // namespace vexlora::shell
