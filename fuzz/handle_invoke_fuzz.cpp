// Fuzzes the command handler with arbitrary command names and payloads against a fixture bank.
//
// Input: the bytes up to the first line feed are the command name; the rest is the payload. A payload that
// starts with byte 0x01 is a bytes payload of what follows; otherwise it is parsed as JSON, and text that is
// not JSON is sent as a JSON string (the bridge only ever hands over valid UTF-8, so other bytes become a
// bytes payload). No line feed: the whole input is the name and the payload is {}.
//
// Checked on every call: a name is handled exactly when it is one of the six commands, a handled call is
// answered exactly once and an unhandled one never, every reply is well-formed JSON, a failure is a JSON
// string and, since the bank is sound, always an argument rejection, and successes have their command's
// shape. The bank must stay byte for byte as it was made.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/handle_invoke.hpp"
#include "db/db_path.hpp"
#include "shell/command_call.hpp"
#include "support/bank_fixture.hpp"

namespace {

using nlohmann::json;
using namespace vexlora;

// Sound tables with awkward values: rows the readers must skip (NULLs, wrong storage classes, invalid
// UTF-8), markup, every kind of character that the JSON writer escapes, extreme integers, shared names.
constexpr std::string_view bank_rows = R"sql(
INSERT INTO exams VALUES (1, 'JAMB'), (2, 'WAEC'), (3, 'POSTUTME'), (4, 'GCE'), (5, 'WAEC'),
  (6, '<script>alert(1)</script>'), (7, 'Quote " back \ tab' || char(9) || 'nl' || char(10)),
  (8, NULL), (9, CAST(X'C328' AS TEXT)), (10, ''), (-9223372036854775808, 'MIN'),
  (9223372036854775807, 'ÉXAM ✓ 😀');
INSERT INTO subjects VALUES (10, 'Physics', 1), (11, 'Biology', 1), (12, 'Mathematics', 2), (13, NULL, 1),
  (14, CAST(X'FF' AS TEXT), 1), (15, 'Agric', 5), (16, '<img src=x onerror=alert(1)>', 6), (17, 'Empty', 10),
  (0, 'Zero', 1), (-1, 'Negative', 3), (9223372036854775807, 'Max', 4);
INSERT INTO questions VALUES
  (1, 'Q1', 'A1', 'B1', 'C1', 'D1', 'A', 'E1', 10, 2020, 1),
  (2, 'Q2', 'A2', 'B2', 'C2', 'D2', 'B', NULL, 10, 2020, 1),
  (3, 'Q3', 'A3', 'B3', 'C3', NULL, 'C', NULL, 10, 2020, 1),
  (4, 'Q4', 'A4', 'B4', 'C4', 'D4', NULL, 'no answer', 10, 2019, 1),
  (5, 'Q5', 'A5', 'B5', 'C5', 'D5', 'D', 12, 10, 2019, 1),
  (6, 'Q6 ' || char(1) || char(8) || char(12) || char(13) || char(31) || char(127) || '"\/', 'A', 'B', 'C', 'D',
     'A', '', 10, 2018, 1),
  (7, CAST(X'E282' AS TEXT), 'A', 'B', 'C', 'D', 'A', NULL, 10, 2018, 1),
  (8, 'Q8', 'A', 'B', 'C', 'D', 'a ', NULL, 10, 0, 1),
  (9, 'Q9', 'A', 'B', 'C', 'D', 'B', NULL, 10, -5, 1),
  (10, 'Q10', 'A', 'B', 'C', 'D', 'B', NULL, 10, '2017', 1),
  (11, 'Q11', 'A', 'B', 'C', 'D', 'B', NULL, 10, 2016.0, 1),
  ('12', 'Q12 text id', 'A', 'B', 'C', 'D', 'B', NULL, 10, 2020, 1),
  (13, 'Q13', 'A', 'B', 'C', 'D', 'C', '<iframe src="https://example.invalid/"></iframe>', 11, 2021, 1),
  (14, '<script>alert(1)</script>', '<b>A</b>', 'B', 'C', 'D', 'A', NULL, 12, 2021, 2),
  (15, 'Q15', 'A', 'B', 'C', 'D', 'A', NULL, 15, 2021, 5),
  (16, 'Q16', 'A', 'B', 'C', 'D', 'A', NULL, 16, 2022, 6),
  (17, 'Q17', 'A', 'B', 'C', 'D', 'A', NULL, 0, 2023, 1),
  (18, 'Q18', 'A', 'B', 'C', 'D', 'A', NULL, -1, 2023, 3),
  (19, 'Q19', 'A', 'B', 'C', 'D', 'A', NULL, 9223372036854775807, 9223372036854775807, 4),
  (20, 'Q20', 'A', 'B', 'C', 'D', 'A', NULL, 9223372036854775807, -9223372036854775808, 4),
  (21, 'Q21', 'A', 'B', 'C', 'D', 'A', NULL, 17, 2024, 99),
  (-9223372036854775808, 'Q min', 'A', 'B', 'C', 'D', 'D', 'É', 12, 2021, 2),
  (9223372036854775807, 'Q max', 'A', 'B', 'C', 'D', 'D', NULL, 12, 2021, 5);
)sql";

constexpr std::string_view commands[] = {"get_exams",     "get_subjects",         "get_years",
                                         "get_questions", "get_random_questions", "db_stats"};

[[noreturn]] void fault(std::string_view what, std::string_view name, std::string_view body) {
  std::fprintf(stderr, "FAULT: %.*s\n  command: %.*s\n  reply: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(name.size()), name.data(), static_cast<int>(body.size() > 2000 ? 2000 : body.size()),
               body.data());
  std::abort();
}

struct Bank {
  std::string dir;
  std::string path;
  std::string bytes;
  struct stat stamp {};
};

Bank& bank() {
  static Bank b;
  return b;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool same_stamp(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Nothing may have written to the bank, left a journal beside it, or replaced it.
void check_bank(bool full) {
  const Bank& b = bank();
  struct stat now {};
  if (::stat(b.path.c_str(), &now) != 0 || !same_stamp(now, b.stamp)) fault("the bank's file changed", "", "");
  if (::access((b.path + "-journal").c_str(), F_OK) == 0 || ::access((b.path + "-wal").c_str(), F_OK) == 0)
    fault("a journal appeared beside the bank", "", "");
  if (full && read_file(b.path) != b.bytes) fault("the bank's bytes changed", "", "");
}

void at_exit() {
  check_bank(true);
  std::fprintf(stderr, "bank unchanged: %zu bytes\n", bank().bytes.size());
  std::error_code ignored;
  std::filesystem::remove_all(bank().dir, ignored);
}

bool is_command(std::string_view name) {
  for (std::string_view c : commands)
    if (c == name) return true;
  return false;
}

bool is_valid_utf8(std::string_view text) {
  // nlohmann refuses ill-formed UTF-8 when it writes a string; that is the test used here.
  try {
    (void)json(std::string(text)).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

shell::Payload make_payload(std::string_view rest) {
  if (!rest.empty() && rest.front() == '\x01') {
    shell::BytesPayload bytes;
    for (char c : rest.substr(1)) bytes.bytes.push_back(static_cast<std::byte>(c));
    return bytes;
  }
  json parsed = json::parse(rest.begin(), rest.end(), nullptr, false);
  if (!parsed.is_discarded()) return parsed;
  if (is_valid_utf8(rest)) return json(std::string(rest));
  shell::BytesPayload bytes;
  for (char c : rest) bytes.bytes.push_back(static_cast<std::byte>(c));
  return bytes;
}

bool is_array_of_objects(const json& value, std::size_t keys) {
  if (!value.is_array()) return false;
  for (const json& item : value)
    if (!item.is_object() || item.size() != keys) return false;
  return true;
}

void check_success(std::string_view name, const json& value, const shell::Payload& payload, const std::string& body) {
  if (name == "get_exams" && !is_array_of_objects(value, 2)) fault("exams are not a list of records", name, body);
  if (name == "get_subjects" && !is_array_of_objects(value, 3)) fault("subjects are not a list of records", name, body);
  if (name == "get_questions" || name == "get_random_questions") {
    if (!is_array_of_objects(value, 8)) fault("questions are not a list of records", name, body);
  }
  if (name == "get_random_questions") {
    const auto count = std::get<json>(payload).at("count").get<std::int64_t>();
    if (count >= 0 && value.size() > static_cast<std::uint64_t>(count)) fault("more questions than asked", name, body);
  }
  if (name == "get_years") {
    if (!value.is_array()) fault("years are not a list", name, body);
    std::int64_t previous = 0;
    bool first = true;
    for (const json& year : value) {
      if (!year.is_number_integer() || year.get<std::int64_t>() <= 0) fault("a year that is not above 0", name, body);
      if (!first && year.get<std::int64_t>() >= previous) fault("years not newest first", name, body);
      previous = year.get<std::int64_t>();
      first = false;
    }
  }
  if (name == "db_stats") {
    if (!value.is_object() || value.size() != 2 || !value.contains("breakdown") || !value.contains("total") ||
        !value["breakdown"].is_array() || !value["total"].is_number_integer())
      fault("statistics of the wrong shape", name, body);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Bank& b = bank();
  char pattern[] = "/tmp/vexlora-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  b.dir = pattern;
  b.path = b.dir + "/bank.db";
  auto made = test::make_bank(b.path, std::string(test::standard_schema_sql) + std::string(bank_rows));
  if (!made) {
    std::fprintf(stderr, "fixture bank: %s\n", made.error().c_str());
    std::exit(1);
  }
  ::chmod(b.path.c_str(), 0444);
  b.bytes = read_file(b.path);
  ::stat(b.path.c_str(), &b.stamp);
  if (!db_path::set(b.path)) {
    std::fprintf(stderr, "DB_PATH was already set\n");
    std::exit(1);
  }
  std::atexit(at_exit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string name(input.substr(0, line_end));
  shell::Payload payload =
      line_end == std::string_view::npos ? shell::Payload(json::object()) : make_payload(input.substr(line_end + 1));
  const shell::Payload kept = payload;

  int replies = 0;
  shell::Reply reply;
  shell::CommandCall call;
  call.name = name;
  call.payload = std::move(payload);
  call.responder = shell::Responder([&](shell::Reply r) {
    ++replies;
    reply = std::move(r);
  });
  const bool handled = handle_invoke(std::move(call));

  if (handled != is_command(name)) fault(handled ? "handled a name that is no command" : "left a command unhandled", name, "");
  if (replies != (handled ? 1 : 0)) fault("answered the wrong number of times", name, reply.body);

  if (handled) {
    const json value = json::parse(reply.body, nullptr, false);
    if (value.is_discarded()) fault("reply is not JSON", name, reply.body);
    if (!reply.ok) {
      if (!value.is_string()) fault("failure is not a JSON string", name, reply.body);
      if (!value.get_ref<const std::string&>().starts_with("invalid args `"))
        fault("a sound bank failed a command", name, reply.body);
    } else {
      check_success(name, value, kept, reply.body);
    }
  }

  static unsigned runs = 0;
  check_bank(++runs % 4096 == 0);
  return 0;
}
