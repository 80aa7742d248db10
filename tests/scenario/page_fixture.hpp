#pragma once
// Shared pieces of the page's scenario tests: fixture banks, a command seam that logs, fails or holds the
// page's calls, a fake page clock, and readers that gather what the student sees into JSON.
//
//   PageShell page;                        // the paper bank, booted
//   page.choose_paper("JAMB", 11, 2004);   // exam tile, subject, year
//   page.click("#btn-start-practice");
//   page.drain();
//   expect_subset(page.session(), R"({"timer":"06:00","timer_class":"cbt-timer"})");

#include <cstddef>
#include <cstdint>
#include <set>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/scenario_shell.hpp"
#include "shell/command_call.hpp"

namespace vexlora::scenario::page {

// The main fixture bank.
//   JAMB:     Biology (10): paper 2020 = questions 501-504 (markup, line breaks, a lower-case and a
//             blank-padded correct option, explanations with markup, empty and missing), paper 2018 =
//             505-506, one question of year 0. Mathematics (11): generated papers, year 2000+N holding N
//             questions for N in 1, 3, 4, 8, 40, 100, 200. Chemistry (12): questions of year 0 only.
//   WAEC:     English Language (20): 2019 (2 questions) and 2015 (1000 generated); Literature (21): 2017.
//   POSTUTME: Use of English (30): 2022, 5 questions.
//   GCE:      Economics (40): 2016, 2 questions.
// Per exam: WAEC 1003, JAMB 365, POSTUTME 5, GCE 2; 1375 in all.
const std::string& paper_bank_sql();

// Four exams; JAMB's only subject Chemistry (10) has year-0 questions only, GCE's Economics (40) one
// 2016 paper of 2; WAEC and POSTUTME have no subjects. No question carries an exam id, so the statistics
// have a total of 4 and an empty breakdown, and every mock comes back empty.
const std::string& thin_bank_sql();

// Exams and questions but no subjects table: listing subjects fails with the database's message.
const std::string& no_subjects_bank_sql();

// Letters of the generated papers: the right and a wrong letter of question k (from 0).
char right_letter(std::size_t k);
char wrong_letter(std::size_t k);
// Answer pattern for a generated paper of n questions: the first `right` right, the next `wrong` wrong,
// the rest left open ('.').
std::string pattern(std::size_t n, std::size_t right, std::size_t wrong);

// What the command seam saw: every call of the page except the tests' own barriers.
struct LoggedCall {
  std::string name;
  nlohmann::json args;
};

// The command seam between the bridge and the real command handler. Names in `failing` are rejected
// with a database-like message; names in `holding` wait in `held` until released; the rest go through.
struct CommandGate {
  std::vector<LoggedCall> calls;
  std::set<std::string> failing;
  std::set<std::string> holding;
  std::vector<shell::CommandCall> held;
};

CommandGate& gate();
// The calls of one name, in order.
std::vector<LoggedCall> calls_named(std::string_view name);

struct PageOptions {
  std::string bank_sql = paper_bank_sql();
  std::set<std::string> failing{};
  std::set<std::string> holding{};
  // Waits until the start-up's commands have been answered and handled.
  bool wait_for_boot = true;
};

// The real shell and page with the command seam and the test script (fake clock, readers) installed.
struct PageShell {
  explicit PageShell(PageOptions options = {});
  ~PageShell();
  PageShell(const PageShell&) = delete;
  PageShell& operator=(const PageShell&) = delete;

  ScenarioShell shell;

  nlohmann::json js(std::string_view async_body) { return shell.js(async_body); }

  // Waits until every command answered so far has been handled by the page, with the steps that follow
  // from the answers (chains of a few calls).
  void drain();
  // Forwards the held calls, in order, then drains.
  void release_held();

  void click(std::string_view selector);
  // Sets a list's value (which must exist) and fires its change event.
  void choose(std::string_view selector, std::string_view value);
  std::string text(std::string_view selector);
  std::string classes(std::string_view selector);
  // A computed style property, e.g. "display", "color".
  std::string style(std::string_view selector, std::string_view property);

  // Exam tile, subject and year, each step answered before the next.
  void choose_paper(std::string_view exam, int subject_id, int year);
  void start_practice(std::string_view exam, int subject_id, int year);
  void start_mock(std::string_view exam);
  // Answers question k with letter pattern[k] ('.' leaves it open), by the grid.
  void answer(std::string_view pattern);
  // "Finish" on the last question.
  void finish();

  // Runs the page's countdown on by whole seconds; the number of countdowns registered.
  void tick(int seconds = 1);
  nlohmann::json countdowns();

  // What the student sees, as JSON (see page_fixture.cpp for the keys).
  nlohmann::json home();
  nlohmann::json session();
  nlohmann::json results();
  nlohmann::json review();
};

// Expects every key of `expected` (JSON text or value) to hold the same value in `facts`.
void expect_subset(const nlohmann::json& facts, const nlohmann::json& expected,
                   std::source_location where = std::source_location::current());
void expect_subset(const nlohmann::json& facts, const char* expected_json,
                   std::source_location where = std::source_location::current());

// Nothing went wrong inside the page: no error written, no uncaught error or rejection, no policy refusal.
void expect_quiet_page(const ScenarioShell& shell, std::source_location where = std::source_location::current());

// The visible part of the web view as a PNG at `path`; its width and height in pixels, or {0, 0}.
struct Snapshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // ARGB32 words, row by row
  // "#RRGGBB" of the pixel at x, y.
  std::string colour_at(int x, int y) const;
};
Snapshot snapshot(ScenarioShell& shell, const std::string& png_path = {});
// How many pixels two snapshots differ in; pictures of different sizes differ in all of both.
std::size_t differing_pixels(const Snapshot& a, const Snapshot& b);

}  // namespace vexlora::scenario::page
