#include "db/utf8.hpp"

#include "db/byte_scan.hpp"

namespace vexlora::db {
namespace {

// The sequence at `i`: its length when it is well-formed; otherwise length 0 and `bad` the number of bytes
// of the bad sequence, or 0 when the text ends inside it. Two words, so that it comes back in registers.
struct Step {
  std::size_t length = 0;
  std::size_t bad = 0;

  Utf8Fault fault(std::size_t i) const { return {i, bad ? std::optional<std::size_t>(bad) : std::nullopt}; }
};

bool in(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

Step step_at(std::string_view text, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char lead = p[i];
  if (lead < 0x80) return {1, 0};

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
    return {0, 1};
  }

  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= n) return {0, 0};
    const unsigned char b = p[i + k];
    const bool ok = k == 1 ? in(b, lo, hi) : in(b, 0x80, 0xBF);
    if (!ok) return {0, k};
  }
  return {need + 1, 0};
}

// Bytes from `i` up to the first non-ASCII byte, by the exact search straight away: a text read from the
// bank gets this far only once it is known not to be plain, so it mostly holds some.
std::size_t ascii_run(std::string_view text, std::size_t i) {
  // Letters of more than one byte often come one after another: no search to start one.
  if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) return i;
  return i + byte_scan::first_of_kind<NonAsciiByte>(text.data() + i, text.size() - i);
}

}  // namespace

std::optional<Utf8Fault> find_utf8_fault(std::string_view text) {
  std::size_t i = 0;
  while (true) {
    i = ascii_run(text, i);
    if (i >= text.size()) return std::nullopt;
    const Step s = step_at(text, i);
    if (s.length == 0) return s.fault(i);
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
    const Step s = step_at(text, i);
    if (s.length == 0) {
      out += "\xEF\xBF\xBD";
      i = s.bad ? i + s.bad : text.size();
    } else {
      out.append(text.data() + i, s.length);
      i += s.length;
    }
  }
  return out;
}

}  // namespace vexlora::db
