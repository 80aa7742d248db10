#pragma once
// Where the records of one result list keep their texts: an arena per list, which the records read into
// it share. Room for a text is a pointer bump rather than an allocation of its own, and a record keeps
// the store, and so its texts, for as long as the record lives.

#include <cstddef>
#include <memory>
#include <vector>

namespace vexlora::db {

struct TextStore {
  // Room for a whole paper's texts (about 13 KB for 40 questions) before another block is needed.
  static constexpr std::size_t first_block_bytes = 16 * 1024;

  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // Room for `n` bytes, for as long as the store lives.
  [[gnu::always_inline]] char* take(std::size_t n) {
    if (n > static_cast<std::size_t>(unused_end - unused)) add_block(n);
    char* room = unused;
    unused += n;
    return room;
  }

 private:
  void add_block(std::size_t n);

  char first_block[first_block_bytes];  // left unset: bytes are read only once they are written
  char* unused = first_block;
  char* unused_end = first_block + first_block_bytes;
  std::size_t next_block_bytes = 2 * first_block_bytes;
  std::vector<std::unique_ptr<char[]>> more_blocks;
};

}  // namespace vexlora::db
