/*
 * Serves the packed front-end files and their policy hashes from the constant tables that an
 * AssetProvider points at. lookup_asset scans the entries for an exact key and inflates that
 * Brotli stream into a fresh buffer on every call, so a repeated lookup decodes again. list_assets
 * hands back the table unchanged, and page_hashes copies the first matching page's hashes ahead of
 * the global ones.
 */
#include "shell/asset_provider.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace vexlora::shell {
namespace {

// Serves two purposes: the size of each input chunk fed to the decoder, and the output room added
// in each round.
constexpr std::size_t decode_step = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// Streams the input through the decoder in fixed steps, so that a large file never needs a second full-size
// buffer. A damaged stream and one that ends before its last block both count as undecodable.
std::optional<std::vector<std::uint8_t>> decode_brotli(std::span<const std::uint8_t> stream) {
  Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.reserve(stream.size());
  std::size_t consumed = 0;
  std::size_t available_in = 0;
  const std::uint8_t* next_in = nullptr;
  for (;;) {
    // A new chunk is fed only once the decoder has used up the previous one. Example: a 10000-byte
    // stream goes in as 4096, 4096 and 1808 bytes.
    if (available_in == 0 && consumed < stream.size()) {
      next_in = stream.data() + consumed;
      available_in = std::min(decode_step, stream.size() - consumed);
      consumed += available_in;
    }
    const std::size_t produced = out.size();
    out.resize(produced + decode_step);
    std::uint8_t* next_out = out.data() + produced;
    std::size_t available_out = decode_step;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Trims the unused tail of this round's room, so out holds exactly the bytes produced so far.
    out.resize(out.size() - available_out);

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // All input has been handed over and the decoder still wants more, so the stream stops
        // before its last block; an empty stream ends here on the first round.
        if (available_in == 0 && consumed == stream.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetProvider& provider, std::string_view key) {
  for (const AssetEntry& entry : provider.entries) {
    if (entry.key == key) return decode_brotli(entry.brotli);
  }
  return std::nullopt;
}

std::span<const AssetEntry> list_assets(const AssetProvider& provider) { return provider.entries; }

std::vector<CspHash> page_hashes(const AssetProvider& provider, std::string_view page_key) {
  std::vector<CspHash> hashes;
  for (const PageHashEntry& page : provider.page_hashes) {
    if (page.page_key == page_key) {
      hashes.assign(page.hashes.begin(), page.hashes.end());
      break;
    }
  }
  hashes.insert(hashes.end(), provider.global_hashes.begin(), provider.global_hashes.end());
  return hashes;
}

void setup_assets(const AssetProvider&) {}

}  // namespace vexlora::shell
