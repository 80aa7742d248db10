#include "db/json_writer.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <cstring>

#include "db/byte_scan.hpp"

namespace vexlora::db {
namespace {

// For each byte that a string escapes: the letter after the backslash ('u' for \u00xx).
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

// ---- Writing into room already made: each piece takes the position and gives the one after it ----

constexpr std::size_t max_int_chars = 20;  // "-9223372036854775808"

[[gnu::always_inline]] inline char* put_bytes(char* at, std::string_view bytes) {
  copy_bytes(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

[[gnu::always_inline]] inline char* put_int(char* at, std::int64_t value) {
  return std::to_chars(at, at + max_int_chars, value).ptr;
}

// Writes the text's bytes at `at` with the escapes, without the surrounding quotation marks (clean runs
// go in whole), and gives the number of bytes written; with `write` false it only counts them.
template <bool write>
std::size_t escape(char* at, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  const char* p = text.data();
  std::size_t left = text.size();
  std::size_t size = 0;
  while (true) {
    const std::size_t clean = clean_prefix<JsonSpecialByte>(p, left);
    if constexpr (write) copy_bytes(at + size, p, clean);
    size += clean;
    if (clean == left) return size;
    const auto b = static_cast<unsigned char>(p[clean]);
    p += clean + 1;
    left -= clean + 1;
    const char e = escape_table[b];
    if constexpr (write) {
      char* const seq = at + size;
      seq[0] = '\\';
      seq[1] = e;
      if (e == 'u') seq[2] = '0', seq[3] = '0', seq[4] = hex[b >> 4], seq[5] = hex[b & 0xf];
    }
    size += e == 'u' ? 6 : 2;
  }
}

char* put_escaped(char* at, std::string_view text) { return at + escape<true>(at, text); }
std::size_t escaped_size(std::string_view text) { return escape<false>(nullptr, text); }

// A record's text: a plain one goes in as it is, without a look at its bytes.
[[gnu::always_inline]] inline char* put_text(char* at, const Text& text) {
  return text.plain ? put_bytes(at, text.bytes) : put_escaped(at, text.bytes);
}

// The most that a text takes inside its quotation marks. Counting what a text that is not known to be
// plain takes costs a pass over it; for a short one, room for the worst case (every byte escaped as
// \u00xx) is the cheaper answer.
std::size_t most(const Text& text) {
  constexpr std::size_t short_text = 1024;
  constexpr std::size_t max_escape_chars = 6;
  if (text.plain) return text.bytes.size();
  if (text.bytes.size() <= short_text) return text.bytes.size() * max_escape_chars;
  return escaped_size(text.bytes);
}

// ---- Records: the room each takes at most, and its text ----
//
// The room of a record is its texts' and a constant for the rest (keys, punctuation and numbers of the
// widest), with room to spare: a constant too small would be a write past the buffer, and room that is
// not written costs nothing.

// Keys are written together with the quotation marks around the text values that follow them.
using namespace std::string_view_literals;

std::size_t most(std::int64_t) { return max_int_chars; }
char* put(char* at, std::int64_t value) { return put_int(at, value); }

std::size_t most(const Exam& e) { return 64 + most(e.exam_name); }  // 47 at most
char* put(char* at, const Exam& exam) {
  at = put_bytes(at, R"({"exam_id":)"sv);
  at = put_int(at, exam.exam_id);
  at = put_bytes(at, R"(,"exam_name":")"sv);
  at = put_text(at, exam.exam_name);
  return put_bytes(at, R"("})"sv);
}

std::size_t most(const Subject& s) { return 96 + most(s.subject_name) + most(s.exam_name); }  // 68
char* put(char* at, const Subject& subject) {
  at = put_bytes(at, R"({"subject_id":)"sv);
  at = put_int(at, subject.subject_id);
  at = put_bytes(at, R"(,"subject_name":")"sv);
  at = put_text(at, subject.subject_name);
  at = put_bytes(at, R"(","exam_name":")"sv);
  at = put_text(at, subject.exam_name);
  return put_bytes(at, R"("})"sv);
}

std::size_t most(const Question& q) {  // 150 at most besides the texts
  return 200 + most(q.question_text) + most(q.option_a) + most(q.option_b) + most(q.option_c) + most(q.option_d) +
         most(q.correct_option) + (q.explanation ? most(*q.explanation) : 0);
}
char* put(char* at, const Question& q) {
  at = put_bytes(at, R"({"question_id":)"sv);
  at = put_int(at, q.question_id);
  at = put_bytes(at, R"(,"question_text":")"sv);
  at = put_text(at, q.question_text);
  at = put_bytes(at, R"(","option_a":")"sv);
  at = put_text(at, q.option_a);
  at = put_bytes(at, R"(","option_b":")"sv);
  at = put_text(at, q.option_b);
  at = put_bytes(at, R"(","option_c":")"sv);
  at = put_text(at, q.option_c);
  at = put_bytes(at, R"(","option_d":")"sv);
  at = put_text(at, q.option_d);
  at = put_bytes(at, R"(","correct_option":")"sv);
  at = put_text(at, q.correct_option);
  if (!q.explanation) return put_bytes(at, R"(","explanation":null})"sv);
  at = put_bytes(at, R"(","explanation":")"sv);
  at = put_text(at, *q.explanation);
  return put_bytes(at, R"("})"sv);
}

std::size_t most(const ExamCount& c) { return 64 + most(c.exam); }  // 40
char* put(char* at, const ExamCount& item) {
  at = put_bytes(at, R"({"count":)"sv);
  at = put_int(at, item.count);
  at = put_bytes(at, R"(,"exam":")"sv);
  at = put_text(at, item.exam);
  return put_bytes(at, R"("})"sv);
}

// ---- The buffer ----

// Writes at the end of `out` through a cursor, in room made ahead for the most that the writing takes,
// so that nothing on the way needs a check of its own; `finish` cuts the string back to what was
// written. The operation of resize_and_overwrite writes nothing: every byte of the room is written
// through the cursor, or cut off by finish(), before anything reads the string.
struct Sink {
  std::string& out;
  char* pos = nullptr;

  Sink(std::string& s, std::size_t most) : out(s) {
    const std::size_t used = s.size();
    s.resize_and_overwrite(used + most, [](char*, std::size_t size) { return size; });
    pos = s.data() + used;
  }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  void finish() {
    const auto written = static_cast<std::size_t>(pos - out.data());
    assert(written <= out.size() && "the room reckoned for a value was too small");
    out.resize(written);
  }
};

template <class T>
std::size_t most(const std::vector<T>& list) {
  std::size_t room = 2;
  for (const T& item : list) room += most(item) + 1;
  return room;
}

template <class T>
char* put(char* at, const std::vector<T>& list) {
  *at++ = '[';
  bool first = true;
  for (const T& item : list) {
    if (!first) *at++ = ',';
    first = false;
    at = put(at, item);
  }
  *at++ = ']';
  return at;
}

std::size_t most(const DbStats& stats) { return 64 + most(stats.breakdown); }  // 43
char* put(char* at, const DbStats& stats) {
  at = put_bytes(at, R"({"breakdown":)"sv);
  at = put(at, stats.breakdown);
  at = put_bytes(at, R"(,"total":)"sv);
  at = put_int(at, stats.total);
  *at++ = '}';
  return at;
}

// The whole value in one pass, after one sizing of the buffer.
template <class T>
void append(std::string& out, const T& value) {
  Sink s(out, most(value));
  s.pos = put(s.pos, value);
  s.finish();
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  Sink s(out, escaped_size(text) + 2);
  s.pos = put_bytes(s.pos, "\""sv);
  s.pos = put_escaped(s.pos, text);
  s.pos = put_bytes(s.pos, "\""sv);
  s.finish();
}

void append_json_int(std::string& out, std::int64_t value) { append(out, value); }

void append_json(std::string& out, const Exam& exam) { append(out, exam); }
void append_json(std::string& out, const Subject& subject) { append(out, subject); }
void append_json(std::string& out, const Question& question) { append(out, question); }
void append_json(std::string& out, const ExamCount& item) { append(out, item); }
void append_json(std::string& out, const DbStats& stats) { append(out, stats); }
void append_json(std::string& out, const std::vector<Exam>& list) { append(out, list); }
void append_json(std::string& out, const std::vector<Subject>& list) { append(out, list); }
void append_json(std::string& out, const std::vector<Question>& list) { append(out, list); }
void append_json(std::string& out, const std::vector<ExamCount>& list) { append(out, list); }
void append_json(std::string& out, const std::vector<std::int64_t>& list) { append(out, list); }

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

}  // namespace vexlora::db
