#pragma once
// A small deterministic generator: the same seed gives the same bank on every machine and library.
// The standard distributions are avoided on purpose, since their output is left to the library.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace vexlora::gen_bank {

// xoshiro256** seeded through splitmix64.
struct Prng {
  std::uint64_t s[4];
};

inline Prng make_prng(std::uint64_t seed) {
  Prng p{};
  for (auto& word : p.s) {
    seed += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    word = z ^ (z >> 31);
  }
  return p;
}

inline std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

inline std::uint64_t next(Prng& p) {
  const std::uint64_t result = rotl(p.s[1] * 5, 7) * 9;
  const std::uint64_t t = p.s[1] << 17;
  p.s[2] ^= p.s[0];
  p.s[3] ^= p.s[1];
  p.s[1] ^= p.s[2];
  p.s[0] ^= p.s[3];
  p.s[2] ^= t;
  p.s[3] = rotl(p.s[3], 45);
  return result;
}

// Uniform in [0, n), n > 0, without modulo bias.
inline std::uint64_t below(Prng& p, std::uint64_t n) {
  const std::uint64_t limit = -n % n;  // 2^64 mod n: values under it would be over-represented
  for (;;) {
    const std::uint64_t x = next(p);
    if (x >= limit) return x % n;
  }
}

// Uniform in [lo, hi].
inline std::int64_t between(Prng& p, std::int64_t lo, std::int64_t hi) {
  return lo + static_cast<std::int64_t>(below(p, static_cast<std::uint64_t>(hi - lo) + 1));
}

// True with probability percent / 100.
inline bool chance(Prng& p, unsigned percent) { return below(p, 100) < percent; }

// Shuffles a random-access range in place (Fisher-Yates).
template <class Range>
void shuffle(Prng& p, Range& r) {
  for (std::size_t i = r.size(); i > 1; --i) {
    const std::size_t j = below(p, i);
    using std::swap;
    swap(r[i - 1], r[j]);
  }
}

// The bank's fixed seed.
inline constexpr std::uint64_t kBankSeed = 0x5645584C4F524131ULL;

}  // namespace vexlora::gen_bank
