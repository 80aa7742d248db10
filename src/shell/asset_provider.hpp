#pragma once
// The front-end files packed into the executable: a constant table of Brotli streams keyed by path, and the
// policy hashes that go with the pages. The tables are generated at build time (src/config); the provider only
// points at them, so copying it is cheap and it never changes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vexlora::shell {

enum class CspHashKind { script, style };

// A source expression such as "'sha256-...'" that the page's policy must carry.
struct CspHash {
  CspHashKind kind = CspHashKind::script;
  std::string_view source;

  bool operator==(const CspHash&) const = default;
};

// One stored file: its key ("/" in front, "/" between folders, compared byte for byte) and one complete
// Brotli stream.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
};

// The hashes of one page's own inline scripts and style elements.
struct PageHashEntry {
  std::string_view page_key;
  std::span<const CspHash> hashes;
};

struct AssetProvider {
  std::span<const AssetEntry> entries;
  std::span<const PageHashEntry> page_hashes;
  std::span<const CspHash> global_hashes;  // added to the policy of every page
};

// The decoded bytes stored under `key`, in a new buffer; nothing when no entry has that key or its stream
// does not decode.
std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetProvider& provider, std::string_view key);

// Every entry with its stored, still compressed bytes.
std::span<const AssetEntry> list_assets(const AssetProvider& provider);

// The page's own hashes (none when the page has no entry), followed by the global ones.
std::vector<CspHash> page_hashes(const AssetProvider& provider, std::string_view page_key);

// Called once when the application starts. The tables are constant data, so there is nothing to prepare.
void setup_assets(const AssetProvider& provider);

}  // namespace vexlora::shell
