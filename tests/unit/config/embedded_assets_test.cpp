/*
 * Checks the compressed front-end bundle and the window icon against the files on disk. It checks
 * that exactly three assets exist, that each decodes to its source file and is Brotli with a
 * 22-bit window, and that the page's script hash appears in the served script-src. Local helpers
 * read files, decode little-endian fields, base64-encode, and compute a CSP sha256 source with
 * OpenSSL. The expected values therefore do not come from the code under test.
 */
#include "config/embedded_assets.hpp"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "shell/asset_server.hpp"

namespace vexlora::config {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads width bytes little-endian starting at at; with width 2, the bytes 0x01 0x00 give 1.
// bytes.at throws when a field runs past the end.
std::uint32_t read_le(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes.at(at + i)} << (8 * i);
  return value;
}

// Standard base64 with '=' padding. Each 3 input bytes form a 24-bit chunk, split into four 6-bit
// indexes, and missing bytes count as zero. A final lone byte gives two characters and "==", two
// bytes give three characters and "=".
std::string base64(const unsigned char* data, std::size_t size) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t chunk = (std::uint32_t{data[i]} << 16) | (i + 1 < size ? data[i + 1] << 8 : 0) |
                                (i + 2 < size ? data[i + 2] : 0);
    out += alphabet[(chunk >> 18) & 63];
    out += alphabet[(chunk >> 12) & 63];
    out += i + 1 < size ? alphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < size ? alphabet[chunk & 63] : '=';
  }
  return out;
}

// Builds the CSP hash-source form 'sha256-<base64>'. A 32-byte digest encodes to 44 characters;
// with the 9 characters of 'sha256- and the closing quote, that gives 53.
std::string sha256_source(const Bytes& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(size, 32u);
  return "'sha256-" + base64(digest.data(), size) + "'";
}

// Each served key mapped to its path under VEXLORA_FRONTEND_DIR.
const std::map<std::string, std::string> front_end_files = {
    {"/index.html", "index.html"},
    {"/css/styles.css", "css/styles.css"},
    {"/js/app.js", "js/app.js"},
};

TEST(EmbeddedAssets, HoldExactlyTheThreeFrontEndFiles) {
  std::map<std::string, std::string> listed;
  for (const shell::AssetEntry& entry : shell::list_assets(embedded_assets())) {
    // emplace fails on a repeated key, which flags a duplicate; the mapped value is unused.
    EXPECT_TRUE(listed.emplace(std::string{entry.key}, "").second) << "twice: " << entry.key;
  }
  ASSERT_EQ(listed.size(), front_end_files.size());
  for (const auto& [key, file] : front_end_files) EXPECT_TRUE(listed.contains(key)) << key;
}

TEST(EmbeddedAssets, DecodeToTheFilesOnDisk) {
  const shell::AssetProvider provider = embedded_assets();
  for (const auto& [key, file] : front_end_files) {
    const auto decoded = shell::lookup_asset(provider, key);
    ASSERT_TRUE(decoded.has_value()) << key;
    EXPECT_EQ(*decoded, read_file(std::string{VEXLORA_FRONTEND_DIR} + "/" + file)) << key;
  }
}

// The first bits of a Brotli stream give its window: "1", then 3 bits n, for 17 + n bits.
TEST(EmbeddedAssets, AreStoredCompressedWithA22BitWindow) {
  for (const shell::AssetEntry& entry : shell::list_assets(embedded_assets())) {
    ASSERT_FALSE(entry.brotli.empty()) << entry.key;
    // Brotli reads bits from the low end. In 0x0B (binary 1011), bit 0 is 1 and the next three
    // bits give n = 5, so the window is 17 + 5 = 22 bits.
    EXPECT_EQ(entry.brotli[0] & 0x0F, 0x0B) << entry.key;
    const auto decoded = shell::lookup_asset(embedded_assets(), entry.key);
    ASSERT_TRUE(decoded.has_value());
    // Only assets above 1024 bytes have to come out smaller than their decoded form; smaller ones
    // are exempt.
    if (decoded->size() > 1024) {
      EXPECT_LT(entry.brotli.size(), decoded->size()) << entry.key;
    }
  }
}

TEST(EmbeddedAssets, ThePageScriptsHashIsTheGlobalScriptHash) {
  const shell::AssetProvider provider = embedded_assets();
  const auto script = shell::lookup_asset(provider, "/js/app.js");
  ASSERT_TRUE(script.has_value());
  const std::string expected = sha256_source(*script);
  ASSERT_EQ(expected.size(), 53u);

  const std::vector<shell::CspHash> hashes = shell::page_hashes(provider, "/index.html");
  ASSERT_EQ(hashes.size(), 1u);  // the page has no inline script or style of its own
  EXPECT_EQ(hashes[0].kind, shell::CspHashKind::script);
  // The one hash is a script hash of app.js itself.
  EXPECT_EQ(hashes[0].source, expected);
}

TEST(EmbeddedAssets, ThePageIsServedWithTheHashInScriptSrcOnly) {
  const AppContext context = build_context(embedded_assets());
  const auto script = shell::lookup_asset(context.assets, "/js/app.js");
  ASSERT_TRUE(script.has_value());
  const std::string hash = sha256_source(*script);

  const shell::AssetResponse page =
      shell::serve_asset(context.assets, {context.config.content_security_policy}, "/");
  EXPECT_EQ(page.key, "/index.html");
  EXPECT_EQ(page.content_type, "text/html");
  ASSERT_TRUE(page.csp.has_value());
  // The hash is appended to script-src alone, after 'unsafe-inline'; every other directive stays
  // as configured.
  EXPECT_EQ(*page.csp, "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline' " +
                           hash + "; connect-src 'self'");

  const shell::AssetResponse style =
      shell::serve_asset(context.assets, {context.config.content_security_policy}, "/css/styles.css");
  EXPECT_EQ(style.content_type, "text/css");
  // Only the page carries a CSP; the stylesheet and the script are served without one.
  EXPECT_FALSE(style.csp.has_value());
  const shell::AssetResponse app =
      shell::serve_asset(context.assets, {context.config.content_security_policy}, "/js/app.js");
  EXPECT_EQ(app.content_type, "text/javascript");
  EXPECT_FALSE(app.csp.has_value());
}

// icons/icon.ico read here on its own terms: one 16x16 32-bit DIB, rows bottom up, BGRA.
TEST(EmbeddedWindowIcon, IsTheOpaque16x16ImageOfTheIcoFile) {
  const Bytes ico = read_file(std::string{VEXLORA_ICONS_DIR} + "/icon.ico");
  ASSERT_GE(ico.size(), 22u);
  // The ICO header is a 2-byte reserved field, then the type at offset 2 and the image count at
  // offset 4.
  ASSERT_EQ(read_le(ico, 2, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(read_le(ico, 4, 2), 1u);  // exactly one image
  // The single directory entry starts at 6, with its width and height bytes first. The image data
  // offset sits at 6 + 12 = 18.
  ASSERT_EQ(ico[6], 16);
  ASSERT_EQ(ico[7], 16);
  const std::size_t offset = read_le(ico, 18, 4);
  // At the image offset begins the DIB header: its own size at +0 and its bits per pixel at +14.
  // Pixels start right after that header.
  ASSERT_EQ(read_le(ico, offset + 14, 2), 32u);
  const std::size_t pixels = offset + read_le(ico, offset, 4);

  const auto icon = embedded_window_icon();
  ASSERT_EQ(icon.size(), 1024u);
  for (std::size_t row = 0; row < 16; ++row) {
    for (std::size_t column = 0; column < 16; ++column) {
      // The rows are stored bottom up, so output row 0, column 1 reads file pixel (15 * 16 + 1) =
      // 241, at byte 964 after the pixel start.
      const std::size_t from = pixels + ((15 - row) * 16 + column) * 4;
      const std::size_t to = (row * 16 + column) * 4;
      SCOPED_TRACE("pixel " + std::to_string(column) + "," + std::to_string(row));
      // The stored BGRA order is swapped to RGBA.
      EXPECT_EQ(icon[to + 0], ico.at(from + 2));
      EXPECT_EQ(icon[to + 1], ico.at(from + 1));
      EXPECT_EQ(icon[to + 2], ico.at(from + 0));
      // Alpha must be 255 whatever the file stores there.
      EXPECT_EQ(icon[to + 3], 255);
    }
  }
}

}  // namespace
}  // namespace vexlora::config
