// Placing an answer review of megabyte texts: the page's own finishExam, which puts every question-bank
// text of the paper into a tree of its own, against the least the engine needs to parse the same texts
// into the page. Texts this long are all parsing; for a paper of ordinary texts the page's own elements
// around them cost more than the texts, which no floor of this kind measures.
//
//   bench_review [benchmark flags] BANK
//
// BANK is not read: the paper is the benchmark's own (below), in the real shell, context and page (the
// scenario harness) on a private display. One iteration of "review_megabyte_texts/pair" starts the paper's
// practice session again (untimed), then times in the page the click on "Finish" that builds the review,
// and the floor: each of the same texts set as the markup of a new element of the page, all appended at
// once to a hidden element. The two sides alternate which goes first. Neither lays the review out (it
// stays folded, as finishExam leaves it), and neither takes away an earlier placing: both lists are
// emptied before.


#include <chrono>
#include <cstdio>
#include <expected>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "scenario/scenario_shell.hpp"
#include "support/bank_fixture.hpp"

namespace {

using namespace vexlora;

// Physics (10), 2021: 3 questions whose text and explanation are 1 MiB each, markup all through.
constexpr const char* figure = "review_megabyte_texts/pair";
constexpr int paper_year = 2021;

std::string bank_sql() {
  const std::string mib = "1048576";
  const std::string big = "substr(replace(hex(zeroblob(" + mib + ")), '00', '<i>x</i> '), 1, " + mib + ")";
  return std::string(test::standard_schema_sql) +
         "INSERT INTO exams VALUES (1, 'JAMB');\n"
         "INSERT INTO subjects VALUES (10, 'Physics', 1);\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3)\n"
         "INSERT INTO questions SELECT i, " + big + ", 'a', 'b', 'c', 'd', 'A', " + big + ", 10, " +
         std::to_string(paper_year) + ", 1 FROM n;\n";
}

scenario::ScenarioShell* g_shell = nullptr;  // set once in main
bool g_floor_first = false;                  // which side starts the next iteration

// Chooses the paper once: each session after starts from the home screen with the same choice.
std::expected<void, std::string> choose_paper() {
  auto chosen = g_shell->eval(
      "const s = document.getElementById('subject-select'); s.value = '10'; s.dispatchEvent(new Event('change'));"
      "return null;");
  if (!chosen) return std::unexpected(chosen.error());
  if (!g_shell->wait_until("return [...document.getElementById('year-select').options].some((o) => o.value === '" +
                           std::to_string(paper_year) + "');"))
    return std::unexpected(std::string("the paper's year did not show"));
  auto year = g_shell->eval("const y = document.getElementById('year-select'); y.value = '" +
                            std::to_string(paper_year) + "'; y.dispatchEvent(new Event('change')); return null;");
  if (!year) return std::unexpected(year.error());
  return {};
}

// Starts the paper's session from the home screen; its texts go to window.__benchTexts for the floor.
std::expected<void, std::string> start_session() {
  auto started = g_shell->eval(
      "document.getElementById('btn-back-home').click();"
      "document.getElementById('btn-start-practice').click();"
      "const questions = await window.__VEXLORA_BRIDGE__.invoke('get_questions', { subjectId: 10, examYear: " +
      std::to_string(paper_year) + " });"
      "window.__benchTexts = questions.flatMap((q) => [q.question_text, q.correct_option, q.explanation]);"
      // Neither side is timed taking the last placing away.
      "document.getElementById('review-list').replaceChildren();"
      "document.getElementById('bench-floor')?.replaceChildren();"
      "return null;");
  if (!started) return std::unexpected(started.error());
  if (!g_shell->wait_until("return document.getElementById('screen-cbt').classList.contains('active');",
                           std::chrono::milliseconds(120000)))
    return std::unexpected(std::string("the session did not start"));
  return {};
}

struct Times {
  double project_ms = 0;
  double floor_ms = 0;
};

// Both sides, timed in the page; the order alternates.
std::expected<Times, std::string> place_once() {
  if (auto started = start_session(); !started) return std::unexpected(started.error());
  const bool floor_first = std::exchange(g_floor_first, !g_floor_first);
  auto times = g_shell->eval(std::string(R"JS(
    const project = () => {
      document.getElementById('question-grid').lastElementChild.click();
      const finish = document.getElementById('btn-next');
      const t0 = performance.now();
      finish.click();
      return performance.now() - t0;
    };
    const floor = () => {
      let list = document.getElementById('bench-floor');
      if (!list) {
        list = document.createElement('div');
        list.id = 'bench-floor';
        list.hidden = true;
        document.body.append(list);
      }
      const t0 = performance.now();
      list.replaceChildren(...window.__benchTexts.map((text) => {
        const el = document.createElement('div');
        el.innerHTML = text;
        return el;
      }));
      return performance.now() - t0;
    };
    const times = {};
    if ()JS") + (floor_first ? "true" : "false") + R"JS() { times.floor = floor(); times.project = project(); }
    else { times.project = project(); times.floor = floor(); }
    times.shown = document.getElementById('screen-results').classList.contains('active');
    return times;
  )JS");
  if (!times) return std::unexpected(times.error());
  if (!times->is_object() || (*times)["shown"] != true || !(*times)["project"].is_number() ||
      !(*times)["floor"].is_number())
    return std::unexpected("the placing returned " + times->dump());
  return Times{(*times)["project"].get<double>(), (*times)["floor"].get<double>()};
}

void bench_pair(benchmark::State& state) {
  Times sum;
  for (auto _ : state) {
    auto once = place_once();
    if (!once) {
      state.SkipWithError(once.error().c_str());
      return;
    }
    sum.project_ms += once->project_ms;
    sum.floor_ms += once->floor_ms;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["project"] = sum.project_ms / n;
  state.counters["floor"] = sum.floor_ms / n;
  state.counters["ratio"] = sum.project_ms / sum.floor_ms;
  state.counters["target"] = 1.25;
  state.SetLabel("ms");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_review [benchmark flags] BANK\n");
    return 2;
  }
  if (auto started = scenario::start_gtk_on_private_display(argc, argv); !started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return 1;
  }
  auto shell = std::make_unique<scenario::ScenarioShell>(scenario::ShellOptions{.bank_sql = bank_sql()});
  if (!shell->ready()) {
    std::fprintf(stderr, "the shell did not start: %s\n", shell->failure().c_str());
    return 1;
  }
  g_shell = shell.get();
  if (!shell->wait_until("return document.querySelectorAll('#stats-grid .stat-card').length > 0;")) {
    std::fprintf(stderr, "the page did not show its statistics\n");
    return 1;
  }
  if (auto chosen = choose_paper(); !chosen) {
    std::fprintf(stderr, "%s\n", chosen.error().c_str());
    return 1;
  }
  // One untimed placing, so that the page's code is compiled before anything is timed.
  if (auto warm = place_once(); !warm) {
    std::fprintf(stderr, "%s\n", warm.error().c_str());
    return 1;
  }

  benchmark::RegisterBenchmark(figure, bench_pair)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shell = nullptr;
  shell.reset();
  return 0;
}
