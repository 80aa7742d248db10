/*
 * Builds test inputs: brotli_compress turns text into a Brotli stream at quality 5 with a 22-bit
 * window and throws when encoding fails, and bytes_of copies text as raw bytes.
 */
#include "brotli_fixture.hpp"

#include <brotli/encode.h>

#include <stdexcept>

namespace vexlora::test {

std::vector<std::uint8_t> brotli_compress(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data())) {
    throw std::runtime_error("Brotli compression failed");
  }
  // On success the encoder has written the real stream length back into size.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace vexlora::test
