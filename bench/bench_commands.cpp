// Per-command cost: each of the six commands through the command handler, as the bridge calls it,
// against a floor that makes the same SQLite calls and nothing else.
//
//   bench_commands [benchmark flags] BANK
//
// Per command: "<command>/project" and "<command>/floor" time one side each (handy for profiling one side),
// and "<command>/pair" alternates the two call by call, so that both see the same machine, and reports
// each side's time per call and their ratio as counters; run_bench.py prints those. Before anything is
// timed, both sides run once and must agree on the rows they read.

#include <sqlite3.h>

#include <cstdint>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "commands/handle_invoke.hpp"
#include "db/db_path.hpp"
#include "db/statements.hpp"
#include "shell/command_call.hpp"

namespace {

using namespace vexlora;

std::string g_bank;  // set once in main, before any benchmark runs

// ---- The project: one page call through handle_invoke ----

struct Answer {
  bool ok = false;
  std::string body;
};

// Builds the call as the bridge does, from the name and the payload's JSON text, and hands it over.
Answer invoke(std::string_view name, std::string_view payload_json) {
  Answer answer;
  shell::CommandCall call;
  call.name = std::string(name);
  call.payload = nlohmann::json::parse(payload_json);
  call.responder = shell::Responder([&answer](shell::Reply reply) {
    answer.ok = reply.ok;
    answer.body = std::move(reply.body);
  });
  if (!handle_invoke(std::move(call))) answer.body = "not handled";
  return answer;
}

// ---- The floor: the same open, prepare, bind, step, column reads, finalize and close ----

struct FloorConnection {
  sqlite3* db = nullptr;
  FloorConnection() {
    sqlite3_open_v2(g_bank.c_str(), &db, 0x8046, nullptr);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
  }
  ~FloorConnection() { sqlite3_close(db); }
  FloorConnection(const FloorConnection&) = delete;
  FloorConnection& operator=(const FloorConnection&) = delete;
};

struct FloorStatement {
  sqlite3_stmt* st = nullptr;
  FloorStatement(sqlite3* db, std::string_view sql) {
    sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), 0, &st, nullptr);
  }
  ~FloorStatement() { sqlite3_finalize(st); }
  FloorStatement(const FloorStatement&) = delete;
  FloorStatement& operator=(const FloorStatement&) = delete;
};

// What a floor read: its row count, checked against the project's reply, and a sum over the values so
// that no read can be optimised away.
struct FloorResult {
  std::size_t rows = 0;
  std::uint64_t sum = 0;
};

void read_int(sqlite3_stmt* st, int col, FloorResult& r) {
  r.sum += static_cast<std::uint64_t>(sqlite3_column_int64(st, col));
}

void read_text(sqlite3_stmt* st, int col, FloorResult& r) {
  const unsigned char* text = sqlite3_column_text(st, col);
  const int bytes = sqlite3_column_bytes(st, col);
  benchmark::DoNotOptimize(text);
  r.sum += static_cast<std::uint64_t>(bytes);
}

void read_question(sqlite3_stmt* st, FloorResult& r) {
  read_int(st, 0, r);
  for (int col = 1; col <= 7; ++col) read_text(st, col, r);
}

template <class Read>
void step_all(sqlite3_stmt* st, FloorResult& r, Read read) {
  while (sqlite3_step(st) == SQLITE_ROW) {
    read(st, r);
    ++r.rows;
  }
}

FloorResult floor_exams() {
  FloorResult r;
  FloorConnection c;
  FloorStatement s(c.db, db::sql::exams);
  step_all(s.st, r, [](sqlite3_stmt* st, FloorResult& r) {
    read_int(st, 0, r);
    read_text(st, 1, r);
  });
  return r;
}

FloorResult floor_subjects(std::string_view exam) {
  FloorResult r;
  FloorConnection c;
  FloorStatement s(c.db, db::sql::subjects);
  sqlite3_bind_text(s.st, 1, exam.data(), static_cast<int>(exam.size()), SQLITE_STATIC);
  step_all(s.st, r, [](sqlite3_stmt* st, FloorResult& r) {
    read_int(st, 0, r);
    read_text(st, 1, r);
    read_text(st, 2, r);
  });
  return r;
}

FloorResult floor_years(std::int64_t subject_id) {
  FloorResult r;
  FloorConnection c;
  FloorStatement s(c.db, db::sql::years);
  sqlite3_bind_int64(s.st, 1, subject_id);
  step_all(s.st, r, [](sqlite3_stmt* st, FloorResult& r) { read_int(st, 0, r); });
  return r;
}

FloorResult floor_questions(std::int64_t subject_id, std::int64_t exam_year) {
  FloorResult r;
  FloorConnection c;
  FloorStatement s(c.db, db::sql::questions);
  sqlite3_bind_int64(s.st, 1, subject_id);
  sqlite3_bind_int64(s.st, 2, exam_year);
  step_all(s.st, r, read_question);
  return r;
}

FloorResult floor_random_questions(std::string_view exam, std::int64_t count) {
  FloorResult r;
  FloorConnection c;
  FloorStatement s(c.db, db::sql::random_questions);
  sqlite3_bind_text(s.st, 1, exam.data(), static_cast<int>(exam.size()), SQLITE_STATIC);
  sqlite3_bind_int64(s.st, 2, count);
  step_all(s.st, r, read_question);
  return r;
}

FloorResult floor_stats() {
  FloorResult r;
  FloorConnection c;
  {
    FloorStatement s(c.db, db::sql::count);
    if (sqlite3_step(s.st) == SQLITE_ROW) read_int(s.st, 0, r);
  }
  FloorStatement s(c.db, db::sql::breakdown);
  step_all(s.st, r, [](sqlite3_stmt* st, FloorResult& r) {
    read_text(st, 0, r);
    read_int(st, 1, r);
  });
  return r;
}

// ---- The figures ----

struct Figure {
  std::string command;
  std::string payload;                  // the JSON text the page sends
  std::function<FloorResult()> floor;
  std::size_t expected_rows = 0;        // 0: whatever the bank holds
};

// The paper that get_questions asks for: the first JAMB subject-year with exactly 40 questions.
struct Paper {
  std::int64_t subject_id = 0;
  std::int64_t exam_year = 0;
};

std::optional<Paper> find_forty_question_paper() {
  FloorConnection c;
  FloorStatement s(c.db,
                   "SELECT q.subject_id, q.exam_year FROM questions q"
                   " JOIN subjects su ON su.subject_id = q.subject_id JOIN exams e ON e.exam_id = su.exam_id"
                   " WHERE e.exam_name = 'JAMB' AND q.exam_year > 0"
                   " GROUP BY q.subject_id, q.exam_year HAVING COUNT(*) = 40"
                   " ORDER BY q.subject_id, q.exam_year LIMIT 1");
  if (s.st == nullptr || sqlite3_step(s.st) != SQLITE_ROW) return std::nullopt;
  return Paper{sqlite3_column_int64(s.st, 0), sqlite3_column_int64(s.st, 1)};
}

std::vector<Figure> make_figures(const Paper& paper) {
  const std::string paper_json = nlohmann::json{{"subjectId", paper.subject_id}, {"examYear", paper.exam_year}}.dump();
  const std::string subject_json = nlohmann::json{{"subjectId", paper.subject_id}}.dump();
  return {
      {"get_exams", "{}", floor_exams, 0},
      {"get_subjects", R"({"examName":"JAMB"})", [] { return floor_subjects("JAMB"); }, 0},
      {"get_years", subject_json, [paper] { return floor_years(paper.subject_id); }, 0},
      {"get_questions", paper_json, [paper] { return floor_questions(paper.subject_id, paper.exam_year); }, 40},
      {"get_random_questions", R"({"examName":"JAMB","count":40})",
       [] { return floor_random_questions("JAMB", 40); }, 40},
      {"db_stats", "{}", floor_stats, 0},
  };
}

// Rows in a reply: the array's items, or the breakdown's for the statistics object; 0 for anything else.
std::size_t reply_rows(const std::string& body) {
  const auto value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_array()) return value.size();
  if (value.is_object() && value.contains("breakdown")) return value["breakdown"].size();
  return 0;
}

// Both sides of each figure run once and must have read the same rows; a figure that compares unequal
// work would be meaningless.
bool check_figures(const std::vector<Figure>& figures) {
  bool good = true;
  for (const Figure& f : figures) {
    const Answer answer = invoke(f.command, f.payload);
    if (!answer.ok) {
      std::fprintf(stderr, "%s: rejected: %s\n", f.command.c_str(), answer.body.c_str());
      good = false;
      continue;
    }
    const std::size_t project_rows = reply_rows(answer.body);
    const std::size_t floor_rows = f.floor().rows;
    if (project_rows != floor_rows || project_rows == 0 || (f.expected_rows && project_rows != f.expected_rows)) {
      std::fprintf(stderr, "%s: the handler gave %zu rows, the floor read %zu\n", f.command.c_str(), project_rows,
                   floor_rows);
      good = false;
    }
  }
  return good;
}

void bench_project(benchmark::State& state, const Figure* f) {
  for (auto _ : state) {
    Answer answer = invoke(f->command, f->payload);
    benchmark::DoNotOptimize(answer.body.data());
    if (!answer.ok) {
      state.SkipWithError(answer.body.c_str());
      break;
    }
  }
}

void bench_floor(benchmark::State& state, const Figure* f) {
  for (auto _ : state) {
    FloorResult r = f->floor();
    benchmark::DoNotOptimize(r);
  }
}

// One project call and one floor call per iteration, each timed, the order swapped every iteration so
// that neither side always runs on the caches the other left behind.
void bench_pair(benchmark::State& state, const Figure* f) {
  using clock = std::chrono::steady_clock;
  clock::duration project{}, floor{};
  const auto run_project = [f] {
    Answer answer = invoke(f->command, f->payload);
    benchmark::DoNotOptimize(answer.body.data());
  };
  const auto run_floor = [f] {
    FloorResult r = f->floor();
    benchmark::DoNotOptimize(r);
  };
  bool floor_first = false;
  for (auto _ : state) {
    const auto t0 = clock::now();
    floor_first ? run_floor() : run_project();
    const auto t1 = clock::now();
    floor_first ? run_project() : run_floor();
    const auto t2 = clock::now();
    (floor_first ? floor : project) += t1 - t0;
    (floor_first ? project : floor) += t2 - t1;
    floor_first = !floor_first;
  }
  const double calls = static_cast<double>(state.iterations());
  state.counters["project"] = std::chrono::duration<double, std::micro>(project).count() / calls;
  state.counters["floor"] = std::chrono::duration<double, std::micro>(floor).count() / calls;
  state.counters["ratio"] = static_cast<double>(project.count()) / static_cast<double>(floor.count());
  state.SetLabel("us");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_commands [benchmark flags] BANK\n");
    return 2;
  }
  g_bank = argv[1];
  // Both sides open with the create flag: a mistyped path would leave an empty bank behind.
  if (!std::filesystem::is_regular_file(g_bank)) {
    std::fprintf(stderr, "%s: no such bank\n", g_bank.c_str());
    return 2;
  }
  if (auto set = db_path::set(g_bank); !set) return 2;

  const auto paper = find_forty_question_paper();
  if (!paper) {
    std::fprintf(stderr, "%s: no JAMB paper of 40 questions (is it a generated bank?)\n", g_bank.c_str());
    return 1;
  }
  static const std::vector<Figure> figures = make_figures(*paper);
  if (!check_figures(figures)) return 1;

  for (const Figure& f : figures) {
    benchmark::RegisterBenchmark((f.command + "/project").c_str(), bench_project, &f)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((f.command + "/floor").c_str(), bench_floor, &f)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((f.command + "/pair").c_str(), bench_pair, &f)->Unit(benchmark::kMicrosecond);
  }
  benchmark::AddCustomContext("bank", g_bank);
  benchmark::AddCustomContext("sqlite", sqlite3_libversion());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
