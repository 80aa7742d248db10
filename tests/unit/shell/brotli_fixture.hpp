#pragma once
// Asset tables made in the test: Brotli streams of known content (or deliberately broken ones) behind a
// provider, so that lookups and the asset server can be checked against exact bytes.

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "shell/asset_provider.hpp"

namespace vexlora::test {

std::vector<std::uint8_t> brotli_compress(std::string_view text);

std::vector<std::uint8_t> bytes_of(std::string_view text);

// Keys and hash sources must be string literals (the table only points at them).
struct AssetTableFixture {
  std::deque<std::vector<std::uint8_t>> streams;  // a deque keeps every stream where it is
  std::vector<shell::AssetEntry> entries;
  std::deque<std::vector<shell::CspHash>> page_hash_lists;
  std::vector<shell::PageHashEntry> pages;
  std::vector<shell::CspHash> global;

  void add_raw(std::string_view key, std::vector<std::uint8_t> stream) {
    streams.push_back(std::move(stream));
    entries.push_back({key, streams.back()});
  }
  void add(std::string_view key, std::string_view content) { add_raw(key, brotli_compress(content)); }
  void add_page_hashes(std::string_view page, std::vector<shell::CspHash> hashes) {
    page_hash_lists.push_back(std::move(hashes));
    pages.push_back({page, page_hash_lists.back()});
  }
  shell::AssetProvider provider() const { return {entries, pages, global}; }
};

}  // namespace vexlora::test
