#include "db/json_writer.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexlora::db {
namespace {

// For each byte: 0 to copy it, otherwise the letter after the backslash ('u' for \u00xx).
constexpr std::array<char, 256> escape_table = [] {
  std::array<char, 256> t{};
  for (int b = 0; b < 0x20; ++b) t[b] = 'u';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}();

// True when any of the eight bytes needs an escape: below 0x20, '"' or '\\'.
bool any_to_escape(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t below_space = (word - ones * 0x20) & ~word & highs;
  const std::uint64_t quote = word ^ (ones * '"');
  const std::uint64_t backslash = word ^ (ones * '\\');
  const std::uint64_t is_quote = (quote - ones) & ~quote & highs;
  const std::uint64_t is_backslash = (backslash - ones) & ~backslash & highs;
  return (below_space | is_quote | is_backslash) != 0;
}

// The first byte in [p, end) that needs an escape, or end. Plain text is the rule, so it is skipped in
// blocks; the table decides only where a block holds something.
const char* find_escape(const char* p, const char* const end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, last_control), chunk);  // unsigned <= 0x1F
    const __m128i special =
        _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
    const int mask = _mm_movemask_epi8(special);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (any_to_escape(word)) break;
    p += 8;
  }
  while (p != end && escape_table[static_cast<unsigned char>(*p)] == 0) ++p;
  return p;
}

// The text's bytes with the escapes, without the surrounding quotation marks.
void append_escaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  const char* p = text.data();
  const char* const end = p + text.size();
  while (true) {
    const char* hit = find_escape(p, end);
    out.append(p, hit);
    if (hit == end) return;
    const auto b = static_cast<unsigned char>(*hit);
    const char e = escape_table[b];
    if (e == 'u') {
      const char seq[6] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 0xf]};
      out.append(seq, 6);
    } else {
      const char seq[2] = {'\\', e};
      out.append(seq, 2);
    }
    p = hit + 1;
  }
}

// Room for a record's JSON text when nothing in it needs escaping; keys and numbers included.
std::size_t expected_size(const Exam& e) { return 48 + e.exam_name.size(); }
std::size_t expected_size(const Subject& s) { return 80 + s.subject_name.size() + s.exam_name.size(); }
std::size_t expected_size(const ExamCount& c) { return 48 + c.exam.size(); }
std::size_t expected_size(const Question& q) {
  return 200 + q.question_text.size() + q.option_a.size() + q.option_b.size() + q.option_c.size() +
         q.option_d.size() + q.correct_option.size() + (q.explanation ? q.explanation->size() : 0);
}

// One growth of the buffer for the whole list instead of many on the way.
template <class T>
void append_list(std::string& out, const std::vector<T>& list) {
  std::size_t room = 2;
  for (const T& item : list) room += expected_size(item) + 1;
  out.reserve(out.size() + room);
  out += '[';
  bool first = true;
  for (const T& item : list) {
    if (!first) out += ',';
    first = false;
    append_json(out, item);
  }
  out += ']';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  append_escaped(out, text);
  out += '"';
}

void append_json_int(std::string& out, std::int64_t value) {
  char buffer[20];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// Keys are written together with the quotation marks around the text values that follow them.
using namespace std::string_view_literals;

void append_json(std::string& out, const Exam& exam) {
  out.append(R"({"exam_id":)"sv);
  append_json_int(out, exam.exam_id);
  out.append(R"(,"exam_name":")"sv);
  append_escaped(out, exam.exam_name);
  out.append(R"("})"sv);
}

void append_json(std::string& out, const Subject& subject) {
  out.append(R"({"subject_id":)"sv);
  append_json_int(out, subject.subject_id);
  out.append(R"(,"subject_name":")"sv);
  append_escaped(out, subject.subject_name);
  out.append(R"(","exam_name":")"sv);
  append_escaped(out, subject.exam_name);
  out.append(R"("})"sv);
}

void append_json(std::string& out, const Question& q) {
  out.append(R"({"question_id":)"sv);
  append_json_int(out, q.question_id);
  out.append(R"(,"question_text":")"sv);
  append_escaped(out, q.question_text);
  out.append(R"(","option_a":")"sv);
  append_escaped(out, q.option_a);
  out.append(R"(","option_b":")"sv);
  append_escaped(out, q.option_b);
  out.append(R"(","option_c":")"sv);
  append_escaped(out, q.option_c);
  out.append(R"(","option_d":")"sv);
  append_escaped(out, q.option_d);
  out.append(R"(","correct_option":")"sv);
  append_escaped(out, q.correct_option);
  if (q.explanation) {
    out.append(R"(","explanation":")"sv);
    append_escaped(out, *q.explanation);
    out.append(R"("})"sv);
  } else {
    out.append(R"(","explanation":null})"sv);
  }
}

void append_json(std::string& out, const ExamCount& item) {
  out.append(R"({"count":)"sv);
  append_json_int(out, item.count);
  out.append(R"(,"exam":")"sv);
  append_escaped(out, item.exam);
  out.append(R"("})"sv);
}

void append_json(std::string& out, const DbStats& stats) {
  out.append(R"({"breakdown":)"sv);
  append_list(out, stats.breakdown);
  out.append(R"(,"total":)"sv);
  append_json_int(out, stats.total);
  out += '}';
}

void append_json(std::string& out, const std::vector<Exam>& list) { append_list(out, list); }
void append_json(std::string& out, const std::vector<Subject>& list) { append_list(out, list); }
void append_json(std::string& out, const std::vector<Question>& list) { append_list(out, list); }
void append_json(std::string& out, const std::vector<ExamCount>& list) { append_list(out, list); }

void append_json(std::string& out, const std::vector<std::int64_t>& list) {
  out.reserve(out.size() + 2 + list.size() * 6);
  out += '[';
  bool first = true;
  for (std::int64_t value : list) {
    if (!first) out += ',';
    first = false;
    append_json_int(out, value);
  }
  out += ']';
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

}  // namespace vexlora::db
