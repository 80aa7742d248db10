// Build step: packs the front end into a C++ source. Each file becomes one Brotli stream in a constant table
// keyed by its path, the page script's SHA-256 becomes the policy hash that the page needs, and the 16x16
// image of the .ico file becomes the window icon as raw RGBA.
//
//   embed_assets <front-end folder> <icon.ico> <output.cpp>

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
template <typename T>
using Result = std::expected<T, std::string>;

// Quality 11 is Brotli's highest setting, and 22 window bits give a 4 MiB sliding window.
constexpr int brotli_quality = 11;
constexpr int brotli_window_bits = 22;
constexpr int icon_side = 16;
// 16 × 16 pixels × 4 bytes = 1024, which must match the extent of the span returned by the
// generated embedded_window_icon.
constexpr std::size_t icon_bytes = icon_side * icon_side * 4;

struct FrontEndFile {
  std::string_view key;
  std::string_view relative_path;
};

// The page script's key, whose digest the page's policy must carry.
constexpr std::string_view script_key = "/js/app.js";
// The position in this array names the generated data: entry n becomes asset_n, so the script is
// asset_2.
constexpr std::array<FrontEndFile, 3> front_end_files = {{
    {"/index.html", "index.html"},
    {"/css/styles.css", "css/styles.css"},
    {script_key, "js/app.js"},
}};

// Reads the whole file in binary mode. A file that cannot be opened, or a stream error during the
// read, becomes an error naming the path. An empty file yields empty bytes.
Result<Bytes> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path.string());
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected("cannot read " + path.string());
  return bytes;
}

// Compresses into a buffer sized by the encoder's worst-case bound, then trims it to the length
// written back into size.
Result<Bytes> compress(const Bytes& input) {
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  if (size == 0) size = input.size() + 1024;  // the bound is 0 only when it would overflow
  Bytes out(size);
  if (!BrotliEncoderCompress(brotli_quality, brotli_window_bits, BROTLI_MODE_TEXT, input.size(), input.data(),
                             &size, out.data())) {
    return std::unexpected(std::string{"Brotli compression failed"});
  }
  out.resize(size);
  return out;
}

// The stored stream must give back exactly the file, since the policy hash is taken over the served bytes.
Result<Bytes> decompress(const Bytes& stream, std::size_t expected_size) {
  // The buffer has exactly the original length, so a stream that decodes to more bytes fails
  // instead of growing it. A shorter result is trimmed here and then caught by the caller's
  // comparison.
  Bytes out(expected_size);
  std::size_t size = out.size();
  if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS) {
    return std::unexpected(std::string{"Brotli stream does not decode"});
  }
  out.resize(size);
  return out;
}

// "'sha256-" + Base64 (standard alphabet, padded) of the digest + "'".
Result<std::string> sha256_source(const Bytes& bytes) {
  // EVP_MAX_MD_SIZE has room for any digest. SHA-256 fills 32 bytes, and digest_size reports that
  // count.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &digest_size, EVP_sha256(), nullptr) != 1) {
    return std::unexpected(std::string{"SHA-256 failed"});
  }
  // Base64 turns every 3 bytes into 4 characters, rounded up, and the extra byte holds the
  // terminating zero that EVP_EncodeBlock writes. For the 32-byte digest it returns 44 characters,
  // ending in one '=' pad.
  std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> base64{};
  const int length = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest_size));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data()), static_cast<std::size_t>(length)) +
         "'";
}

// Reads a little-endian unsigned value of width bytes (2 or 4 here): the bytes 0x01 0x02 give
// 0x0201 = 513. Callers must make sure at + width lies within bytes.
std::uint32_t read_le(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

// The 16x16 image of an .ico file, stored as a 32-bit uncompressed DIB, as RGBA rows from top to bottom.
Result<Bytes> icon_rgba(const Bytes& ico) {
  // The 6-byte icon directory header: a reserved word of 0, type 1 for icons, then the image count
  // at offset 4.
  if (ico.size() < 6 || read_le(ico, 0, 2) != 0 || read_le(ico, 2, 2) != 1) {
    return std::unexpected(std::string{"not an .ico file"});
  }
  const std::size_t count = read_le(ico, 4, 2);
  // Each directory entry is 16 bytes after the header, so three images need at least 54 bytes.
  if (ico.size() < 6 + 16 * count) return std::unexpected(std::string{"truncated .ico directory"});

  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t entry = 6 + 16 * n;
    // Bytes 0 and 1 of an entry hold width and height. Only the first 16x16 entry is examined, and
    // any error in it ends the search instead of moving on to a later one.
    if (ico[entry] != icon_side || ico[entry + 1] != icon_side) continue;
    const std::size_t size = read_le(ico, entry + 8, 4);
    const std::size_t offset = read_le(ico, entry + 12, 4);
    // Written as size > ico.size() - offset so that offset + size cannot overflow.
    if (offset > ico.size() || size > ico.size() - offset) return std::unexpected(std::string{"truncated image"});
    // A PNG image begins with the byte 0x89 followed by 'P'.
    if (size >= 8 && ico[offset] == 0x89 && ico[offset + 1] == 'P') {
      return std::unexpected(std::string{"the 16x16 image must be a 32-bit DIB, not PNG"});
    }
    // 40 bytes is the BITMAPINFOHEADER that the fields below come from: width at 4, height at 8,
    // bit count at 14 and compression at 16.
    if (size < 40) return std::unexpected(std::string{"truncated DIB header"});
    const std::size_t header_size = read_le(ico, offset, 4);
    const auto width = static_cast<std::int32_t>(read_le(ico, offset + 4, 4));
    const auto height = static_cast<std::int32_t>(read_le(ico, offset + 8, 4));
    const std::uint32_t bit_count = read_le(ico, offset + 14, 2);
    const std::uint32_t compression = read_le(ico, offset + 16, 4);
    // An icon DIB counts the AND mask in its height.
    if (width != icon_side || (height != 2 * icon_side && height != icon_side) || bit_count != 32 ||
        compression != 0 || header_size < 40) {
      return std::unexpected(std::string{"the 16x16 image must be a 32-bit uncompressed DIB"});
    }
    // Only the colour rows are read, 16 × 16 × 4 = 1024 bytes after the header. Any mask data
    // after them is ignored.
    if (size < header_size + icon_bytes) return std::unexpected(std::string{"truncated pixel data"});

    Bytes rgba(icon_bytes);
    const std::size_t pixels = offset + header_size;
    for (int row = 0; row < icon_side; ++row) {
      // DIB rows are stored bottom-up, so output row 0 comes from source row 15.
      const std::size_t source_row = pixels + static_cast<std::size_t>(icon_side - 1 - row) * icon_side * 4;
      for (int column = 0; column < icon_side; ++column) {
        const std::size_t from = source_row + static_cast<std::size_t>(column) * 4;
        const std::size_t to = (static_cast<std::size_t>(row) * icon_side + static_cast<std::size_t>(column)) * 4;
        // The source pixels are stored as B, G, R, A. Swapping bytes 0 and 2 gives R, G, B, A.
        rgba[to + 0] = ico[from + 2];
        rgba[to + 1] = ico[from + 1];
        rgba[to + 2] = ico[from + 0];
        rgba[to + 3] = ico[from + 3];
        if (rgba[to + 3] != 0xFF) return std::unexpected(std::string{"the window icon must be fully opaque"});
      }
    }
    return rgba;
  }
  return std::unexpected(std::string{"no 16x16 image in the .ico file"});
}

// Writes each byte as a lowercase 0x-prefixed hex value with a trailing comma, 16 to a line and
// indented by four spaces. The newline written at i == 0 starts the first value on a fresh line.
// An empty input produces only the final newline.
void append_bytes(std::string& out, const Bytes& bytes) {
  constexpr std::string_view digits = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += i % 16 == 0 ? "\n    " : " ";
    out += "0x";
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
    out += ',';
  }
  out += '\n';
}

// Builds the whole generated source in memory and stops at the first failure with an error string.
// The order is: the asset arrays, the table pointing at them, the two policy hash tables, the
// icon, and finally the two accessor functions.
Result<std::string> generate(const std::filesystem::path& front_end, const std::filesystem::path& icon_path) {
  std::string out =
      "// Generated at build time by tools/embed_assets from the front-end folder and icons/icon.ico.\n"
      "#include \"config/embedded_assets.hpp\"\n"
      "\n"
      "#include <array>\n"
      "#include <cstdint>\n"
      "\n"
      "namespace vexlora::config {\n"
      "namespace {\n";

  // Filled when the loop reaches script_key's entry, before global_hashes is written out.
  std::string script_hash;
  for (std::size_t n = 0; n < front_end_files.size(); ++n) {
    const FrontEndFile& file = front_end_files[n];
    const std::filesystem::path path = front_end / file.relative_path;
    auto content = read_file(path);
    if (!content) return std::unexpected(content.error());
    auto stream = compress(*content);
    if (!stream) return std::unexpected(path.string() + ": " + stream.error());
    auto decoded = decompress(*stream, content->size());
    // The hash is taken only after the decoded bytes equal the file, so it matches both the file
    // and what the stored stream decodes to.
    if (!decoded || *decoded != *content) return std::unexpected(path.string() + ": Brotli round trip failed");
    if (file.key == script_key) {
      auto hash = sha256_source(*decoded);
      if (!hash) return std::unexpected(hash.error());
      script_hash = *hash;
    }
    // Records the uncompressed size above each array, for example "// /index.html: 1234 bytes".
    out += "\n// " + std::string{file.key} + ": " + std::to_string(content->size()) + " bytes\n";
    out += "constexpr std::uint8_t asset_" + std::to_string(n) + "[] = {";
    append_bytes(out, *stream);
    out += "};\n";
  }

  out += "\nconstexpr shell::AssetEntry asset_table[] = {\n";
  for (std::size_t n = 0; n < front_end_files.size(); ++n) {
    out += "    {\"" + std::string{front_end_files[n].key} + "\", asset_" + std::to_string(n) + "},\n";
  }
  out += "};\n";

  // The page has no inline script and no style element of its own.
  out += "\nconstexpr shell::PageHashEntry page_hash_table[] = {\n    {\"/index.html\", {}},\n};\n";
  // The script's hash goes into the global list with the script kind, not into the page's own
  // entry.
  out += "\nconstexpr shell::CspHash global_hashes[] = {\n    {shell::CspHashKind::script, \"" + script_hash +
         "\"},\n};\n";

  auto ico = read_file(icon_path);
  if (!ico) return std::unexpected(ico.error());
  auto icon = icon_rgba(*ico);
  if (!icon) return std::unexpected(icon_path.string() + ": " + icon.error());
  // The length written here, 1024, must equal the fixed extent of the span in embedded_window_icon
  // below, or the generated file fails to compile.
  out += "\nconstexpr std::array<std::uint8_t, " + std::to_string(icon_bytes) + "> window_icon = {";
  append_bytes(out, *icon);
  out += "};\n";

  out +=
      "\n}  // namespace\n"
      "\n"
      "shell::AssetProvider embedded_assets() { return {asset_table, page_hash_table, global_hashes}; }\n"
      "\n"
      "std::span<const std::uint8_t, 1024> embedded_window_icon() { return window_icon; }\n"
      "\n"
      "}  // namespace vexlora::config\n";
  return out;
}

}  // namespace

// Returns 2 for wrong usage, 1 for a generation or write failure, and 0 on success. The output
// file is opened only after generation succeeds, so a failed generation leaves any earlier output
// untouched.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <front-end folder> <icon.ico> <output.cpp>\n", argv[0]);
    return 2;
  }
  auto source = generate(argv[1], argv[2]);
  if (!source) {
    std::fprintf(stderr, "embed_assets: %s\n", source.error().c_str());
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << *source;
  out.close();
  // Checking after close also catches errors raised while flushing the buffered text.
  if (!out) {
    std::fprintf(stderr, "embed_assets: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
