#include "db/text_store.hpp"

#include <algorithm>

namespace vexlora::db {

// Each block doubles the last, so that a long list (a whole exam's questions) takes only a few.
void TextStore::add_block(std::size_t n) {
  const std::size_t size = std::max(n, next_block_bytes);
  next_block_bytes = 2 * size;
  unused = more_blocks.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
  unused_end = unused + size;
}

}  // namespace vexlora::db
