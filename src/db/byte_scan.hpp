#pragma once
// Finding the first byte of a kind in a text, sixteen bytes at a time and never outside the text, and
// copying the text on the same pass where wanted.
//
// Texts from the bank are mostly plain and mostly short (an option is a few words), so "none here" must
// be cheap for short texts too: under sixteen bytes, a few overlapping loads cover every byte and one test
// answers; only a hit is then placed byte by byte. Long texts go through 64 bytes per test. The short
// paths are forced inline: they run for every text of every row, and a call would cost more than they.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Long texts are scanned with AVX2 where the processor has it (looked up at run time: SSE2 is all that
// x86-64 promises), twice the bytes per step.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VEXLORA_SCAN_AVX2 1
#endif

namespace vexlora::db {

// A kind of byte is given by three views of the same test: one byte; eight bytes in a word, where it
// sets the high bit of the bytes of the kind (some others may be marked too, but only when a byte of
// the kind is among the eight, so "any" is exact); and, with SSE2, sixteen bytes, where it gives a
// vector whose lanes have the high bit set exactly for the bytes of the kind.

// Bytes of 0x80 and above: what is not ASCII.
struct NonAsciiByte {
  static bool byte(unsigned char b) { return b >= 0x80; }
  static std::uint64_t word(std::uint64_t w) { return w & 0x8080808080808080ull; }
#if defined(__SSE2__)
  static __m128i lanes(__m128i b) { return b; }
#endif
#if defined(VEXLORA_SCAN_AVX2)
  [[gnu::target("avx2")]] static __m256i lanes(__m256i b) { return b; }
#endif
};

// Bytes that a JSON string escapes: below 0x20, '"' and '\\'.
struct JsonSpecialByte {
  static bool byte(unsigned char b) { return b < 0x20 || b == '"' || b == '\\'; }
  static std::uint64_t word(std::uint64_t w) {
    // Each term marks the bytes where a subtraction wraps below zero: bytes below 0x20, and the bytes
    // that equal '"' or '\\' (zero after the xor). A borrow can mark falsely only above a true mark.
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const std::uint64_t quote = w ^ (ones * '"');
    const std::uint64_t backslash = w ^ (ones * '\\');
    return (((w - ones * 0x20) & ~w) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)) & highs;
  }
#if defined(__SSE2__)
  static __m128i lanes(__m128i b) {
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b);  // unsigned <= 0x1F
    const __m128i quote = _mm_cmpeq_epi8(b, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(b, _mm_set1_epi8('\\'));
    return _mm_or_si128(control, _mm_or_si128(quote, backslash));
  }
#endif
#if defined(VEXLORA_SCAN_AVX2)
  [[gnu::target("avx2")]] static __m256i lanes(__m256i b) {
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(b, _mm256_set1_epi8(0x1F)), b);
    const __m256i quote = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('"'));
    const __m256i backslash = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\\'));
    return _mm256_or_si256(control, _mm256_or_si256(quote, backslash));
  }
#endif
};

// Bytes that keep a text from being plain ASCII (ASCII with nothing to escape): either kind above. A text
// without them is valid UTF-8 and goes into a JSON string unchanged, which one look settles.
struct NonPlainByte {
  static bool byte(unsigned char b) { return NonAsciiByte::byte(b) || JsonSpecialByte::byte(b); }
  static std::uint64_t word(std::uint64_t w) { return NonAsciiByte::word(w) | JsonSpecialByte::word(w); }
#if defined(__SSE2__)
  static __m128i lanes(__m128i b) {
    // Read as signed, the bytes below 0x20 are the control bytes and all the non-ASCII ones.
    const __m128i low = _mm_cmpgt_epi8(_mm_set1_epi8(0x20), b);
    const __m128i quote = _mm_cmpeq_epi8(b, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(b, _mm_set1_epi8('\\'));
    return _mm_or_si128(low, _mm_or_si128(quote, backslash));
  }
#endif
#if defined(VEXLORA_SCAN_AVX2)
  [[gnu::target("avx2")]] static __m256i lanes(__m256i b) {
    const __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), b);
    const __m256i quote = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('"'));
    const __m256i backslash = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\\'));
    return _mm256_or_si256(low, _mm256_or_si256(quote, backslash));
  }
#endif
};

namespace byte_scan {

inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline std::uint32_t load4(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

inline void store8(char* p, std::uint64_t w) { std::memcpy(p, &w, 8); }
inline void store4(char* p, std::uint32_t w) { std::memcpy(p, &w, 4); }

constexpr std::uint64_t spaces = 0x2020202020202020ull;  // a byte of no kind

// The n bytes (0 < n < 16) as two words that between them hold every one: two loads that overlap, or,
// under eight bytes, one word of them filled out with spaces. Copied to `to` on the way when `copy`.
template <bool copy>
[[gnu::always_inline]] inline void short_words(const char* from, std::size_t n, char* to, std::uint64_t& low,
                                               std::uint64_t& high) {
  if (n >= 8) {
    low = load8(from);
    high = load8(from + n - 8);
    if constexpr (copy) store8(to, low), store8(to + n - 8, high);
  } else if (n >= 4) {
    const std::uint32_t head = load4(from), tail = load4(from + n - 4);
    if constexpr (copy) store4(to, head), store4(to + n - 4, tail);
    low = head | std::uint64_t{tail} << 32;
    high = spaces;
  } else {
    // The first, middle and last byte cover one to three.
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    if constexpr (copy) to[0] = first, to[n / 2] = middle, to[n - 1] = last;
    const auto at = [](char b) { return std::uint64_t{static_cast<unsigned char>(b)}; };
    low = (spaces << 24) | at(first) | at(middle) << 8 | at(last) << 16;
    high = spaces;
  }
}

template <class Kind>
[[gnu::always_inline]] inline bool any_in_words(std::uint64_t low, std::uint64_t high) {
#if defined(__SSE2__)
  const __m128i b = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  return _mm_movemask_epi8(Kind::lanes(b)) != 0;
#else
  return (Kind::word(low) | Kind::word(high)) != 0;
#endif
}

#if defined(__SSE2__)
inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(char* p, __m128i b) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b); }

// The marks of the 16 bytes at `at`, copied to `to` on the way when `copy`.
template <class Kind, bool copy>
[[gnu::always_inline]] inline __m128i marks_at(const char* from, char* to, std::size_t at) {
  const __m128i b = load16(from + at);
  if constexpr (copy) store16(to + at, b);
  return Kind::lanes(b);
}

template <class Kind, bool copy>
[[gnu::always_inline]] inline __m128i marks_of_two(const char* from, char* to, std::size_t first,
                                                   std::size_t second) {
  return _mm_or_si128(marks_at<Kind, copy>(from, to, first), marks_at<Kind, copy>(from, to, second));
}

template <class Kind, bool copy>
[[gnu::always_inline]] inline __m128i marks_of_64(const char* from, char* to, std::size_t at) {
  return _mm_or_si128(marks_of_two<Kind, copy>(from, to, at, at + 16),
                      marks_of_two<Kind, copy>(from, to, at + 32, at + 48));
}

inline bool any_marked(__m128i marks) { return _mm_movemask_epi8(marks) != 0; }

#if defined(VEXLORA_SCAN_AVX2)
// Whether any of the 64 bytes at `at` is of the kind, 32 bytes a load; copied to `to` on the way when `copy`.
template <class Kind, bool copy>
[[gnu::target("avx2"), gnu::always_inline]] inline bool any_in_64_avx2(const char* from, char* to,
                                                                       std::size_t at) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + 32));
  if constexpr (copy) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at + 32), b);
  }
  return _mm256_movemask_epi8(_mm256_or_si256(Kind::lanes(a), Kind::lanes(b))) != 0;
}

// The loop of any_in_long below, for more than 64 bytes.
template <class Kind, bool copy>
[[gnu::target("avx2"), gnu::noinline]] bool any_in_long_avx2(const char* from, std::size_t n, char* to) {
  for (std::size_t i = 0; i + 64 < n; i += 64) {
    if (any_in_64_avx2<Kind, copy>(from, to, i)) {
      if constexpr (copy) std::memcpy(to + i + 64, from + i + 64, n - i - 64);
      return true;
    }
  }
  return any_in_64_avx2<Kind, copy>(from, to, n - 64);
}
#endif

// Whether any of the n bytes, n at least 16, is of the kind; all n copied to `to` on the way when
// `copy`. Blocks that overlap cover every byte, with one test for them all: two blocks up to 32 bytes,
// four up to 64; beyond, 64 bytes at a time and the last 64 again. Out of line, so that the short case
// stays small where it is inlined.
template <class Kind, bool copy>
[[gnu::noinline]] bool any_in_long(const char* from, std::size_t n, char* to) {
  if (n <= 32) return any_marked(marks_of_two<Kind, copy>(from, to, 0, n - 16));
  if (n <= 64) {
    return any_marked(_mm_or_si128(marks_of_two<Kind, copy>(from, to, 0, 16),
                                   marks_of_two<Kind, copy>(from, to, n - 32, n - 16)));
  }
#if defined(VEXLORA_SCAN_AVX2)
  if (__builtin_cpu_supports("avx2")) return any_in_long_avx2<Kind, copy>(from, n, to);
#endif
  for (std::size_t i = 0; i + 64 < n; i += 64) {
    if (any_marked(marks_of_64<Kind, copy>(from, to, i))) {
      if constexpr (copy) std::memcpy(to + i + 64, from + i + 64, n - i - 64);
      return true;
    }
  }
  return any_marked(marks_of_64<Kind, copy>(from, to, n - 64));
}
#else
// Whether any of the n bytes, n at least 16, is of the kind: a word at a time, the last word overlapping.
template <class Kind, bool copy>
[[gnu::noinline]] bool any_in_long(const char* from, std::size_t n, char* to) {
  std::uint64_t marks = 0;
  const auto look = [&](std::size_t at) {
    const std::uint64_t w = load8(from + at);
    if constexpr (copy) store8(to + at, w);
    marks |= Kind::word(w);
  };
  for (std::size_t i = 0; i + 8 <= n; i += 8) look(i);
  look(n - 8);
  return marks != 0;
}
#endif

// The first of the n bytes at p that is of the kind, or n: the exact search, for where one is expected.
template <class Kind>
[[gnu::noinline]] std::size_t first_of_kind(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    if (const int marks = _mm_movemask_epi8(Kind::lanes(load16(p + i))))
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(marks)));
  }
#endif
  while (i < n && !Kind::byte(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

// The length of the longest prefix of the n bytes at `from` without a byte of the kind; with `copy`,
// all n bytes are copied to `to` on the way. Texts of the kind are the rare case: only for them is the
// first such byte looked for.
template <class Kind, bool copy>
[[gnu::always_inline]] inline std::size_t scan(const char* from, std::size_t n, char* to) {
  bool any;
  if (n >= 16) {
    any = any_in_long<Kind, copy>(from, n, to);
  } else if (n != 0) {
    std::uint64_t low, high;
    short_words<copy>(from, n, to, low, high);
    any = any_in_words<Kind>(low, high);
  } else {
    return 0;
  }
  return any ? first_of_kind<Kind>(from, n) : n;
}

}  // namespace byte_scan

// The length of the longest prefix of the n bytes at p that holds no byte of the kind (n when none does).
template <class Kind>
[[gnu::always_inline]] inline std::size_t clean_prefix(const char* p, std::size_t n) {
  return byte_scan::scan<Kind, false>(p, n, nullptr);
}

// The same, copying the n bytes from `from` to `to` (which must not overlap) on the same pass.
template <class Kind>
[[gnu::always_inline]] inline std::size_t copy_clean_prefix(const char* from, std::size_t n, char* to) {
  return byte_scan::scan<Kind, true>(from, n, to);
}

// memcpy, with copies of up to 32 bytes done in place: most texts are short, and a call costs more
// than copying them.
[[gnu::always_inline]] inline void copy_bytes(char* to, const char* from, std::size_t n) {
  using namespace byte_scan;
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
#if defined(__SSE2__)
    const __m128i head = load16(from), tail = load16(from + n - 16);
    store16(to, head);
    store16(to + n - 16, tail);
#else
    std::memcpy(to, from, n);
#endif
  } else if (n != 0) {
    std::uint64_t low, high;
    short_words<true>(from, n, to, low, high);
  }
}

}  // namespace vexlora::db
