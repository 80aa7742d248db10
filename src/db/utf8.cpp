#include "db/utf8.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexlora::db {
namespace {

// Length of the well-formed sequence at `i`, or the fault found there.
struct Step {
  std::size_t length = 0;  // > 0: a well-formed sequence of that many bytes
  std::optional<Utf8Fault> fault;
};

bool in(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

Step step_at(std::string_view text, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char lead = p[i];
  if (lead < 0x80) return {1, {}};

  std::size_t need = 0;            // continuation bytes after the lead
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
  if (in(lead, 0xC2, 0xDF)) {
    need = 1;
  } else if (lead == 0xE0) {
    need = 2, lo = 0xA0;
  } else if (in(lead, 0xE1, 0xEC) || in(lead, 0xEE, 0xEF)) {
    need = 2;
  } else if (lead == 0xED) {
    need = 2, hi = 0x9F;  // no surrogates
  } else if (lead == 0xF0) {
    need = 3, lo = 0x90;
  } else if (in(lead, 0xF1, 0xF3)) {
    need = 3;
  } else if (lead == 0xF4) {
    need = 3, hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0, Utf8Fault{i, 1}};
  }

  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= n) return {0, Utf8Fault{i, std::nullopt}};
    const unsigned char b = p[i + k];
    const bool ok = k == 1 ? in(b, lo, hi) : in(b, 0x80, 0xBF);
    if (!ok) return {0, Utf8Fault{i, k}};
  }
  return {need + 1, {}};
}

// Bytes from `i` up to the first non-ASCII byte, sixteen at a time where possible: text from the bank is
// mostly ASCII, and every text read passes through here.
std::size_t ascii_run(std::string_view text, std::size_t i) {
  const char* p = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  while (i + 16 <= n) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int high_bits = _mm_movemask_epi8(chunk);
    if (high_bits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high_bits)));
    i += 16;
  }
  // The rest in one look at the last sixteen bytes, which overlap what is already known to be ASCII.
  if (i < n && n >= 16) {
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    if (_mm_movemask_epi8(tail) == 0) return n;
  }
#endif
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::optional<Utf8Fault> find_utf8_fault(std::string_view text) {
  std::size_t i = 0;
  while (true) {
    i = ascii_run(text, i);
    if (i >= text.size()) return std::nullopt;
    Step s = step_at(text, i);
    if (s.fault) return s.fault;
    i += s.length;
  }
}

std::string describe(const Utf8Fault& fault) {
  if (fault.length)
    return "invalid utf-8 sequence of " + std::to_string(*fault.length) + " bytes from index " +
           std::to_string(fault.index);
  return "incomplete utf-8 byte sequence from index " + std::to_string(fault.index);
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t run_end = ascii_run(text, i);
    out.append(text.data() + i, run_end - i);
    i = run_end;
    if (i >= text.size()) break;
    Step s = step_at(text, i);
    if (s.fault) {
      out += "\xEF\xBF\xBD";
      i = s.fault->length ? i + *s.fault->length : text.size();
    } else {
      out.append(text.data() + i, s.length);
      i += s.length;
    }
  }
  return out;
}

}  // namespace vexlora::db
