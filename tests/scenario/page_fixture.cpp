/*
 * Builds the page-level test harness on top of ScenarioShell. configure gives each shell its bank
 * SQL, a script run before the page, and a command handler. The script adds a fake interval clock
 * and DOM readers under window.__page. The handler logs every bridge call in a process-wide
 * CommandGate and can hold or fail chosen commands. PageShell turns those readers into C++ calls
 * that run script and return json, and drain waits on a barrier command so that pending replies
 * reach the page before a read. Checking helpers compare json subsets and page console messages,
 * and snapshot copies the visible view into a dense pixel array.
 */
#include "scenario/page_fixture.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <variant>

#include "commands/handle_invoke.hpp"
#include "scenario/bank_trees.hpp"
#include "support/bank_fixture.hpp"

namespace vexlora::scenario::page {
namespace {

using nlohmann::json;

// A call of the tests' own, answered by the seam at once: it resolves only after every earlier answer
// has reached the page.
constexpr std::string_view barrier_name = "page_test_barrier";

// Installed before the page's script, inside a function that holds the bank-tree readers. The fake clock
// replaces the page's repeating timers (the countdown is the only one) so that a test decides when a second
// passes; the readers gather what the page shows.
constexpr std::string_view page_test_body = R"JS(
  const intervals = new Map();
  let nextId = 1;
  window.setInterval = (fn, ms, ...args) => {
    const id = nextId++;
    intervals.set(id, { fn, ms, args });
    return id;
  };
  window.clearInterval = (id) => { intervals.delete(id); };
  window.__pageClock = {
    // Each passing second fires every one-second timer once, in the order they were registered.
    tick(seconds) {
      for (let s = 0; s < seconds; s++) {
        for (const [id, t] of [...intervals]) {
          if (intervals.has(id) && t.ms === 1000) t.fn(...t.args);
        }
      }
    },
    intervals: () => [...intervals.values()].map((t) => t.ms),
  };

  const q = (s) => {
    const el = document.querySelector(s);
    if (!el) throw new Error('no element ' + s);
    return el;
  };
  const shown = (el) => getComputedStyle(el).display !== 'none';
  const shownIds = (s) => [...document.querySelectorAll(s)].filter(shown).map((e) => e.id);
  const text = (s) => shownText(q(s));
  const options = (s) => [...q(s).options].map((o) => [o.value, o.text]);
  const positions = (els, cls) => els.flatMap((e, k) => (e.classList.contains(cls) ? [k + 1] : []));
  // The elements of a text, bank trees seen through.
  const tags = (el) => (el ? deepAll(el, '*').map((e) => e.localName).filter((t) => t !== 'bank-text') : []);

  window.__page = {
    click(s) { q(s).click(); },
    choose(s, value) {
      const el = q(s);
      el.value = value;
      if (el.value !== value) throw new Error(s + ' has no option ' + value);
      el.dispatchEvent(new Event('change', { bubbles: true }));
    },
    text,
    classes: (s) => q(s).className,
    // Read after any running transition has been run to its end: the looks of a state, not a moment.
    style: (s, p) => {
      const el = q(s);
      getComputedStyle(el).getPropertyValue(p);
      for (const a of document.getAnimations()) if (a instanceof CSSTransition) a.finish();
      return getComputedStyle(el).getPropertyValue(p);
    },
    answer(pattern) {
      const dots = [...q('#question-grid').children];
      [...pattern].forEach((letter, k) => {
        if (letter === '.') return;
        dots[k].click();
        q(`.option-btn[data-opt="${letter}"]`).click();
      });
    },
    finish() {
      q('#question-grid').lastElementChild.click();
      q('#btn-next').click();
    },
    home: () => ({
      screens: shownIds('.screen'),
      views: shownIds('.view'),
      nav: [...document.querySelectorAll('.nav-item.active')].map((e) => e.dataset.view),
      tiles: [...document.querySelectorAll('.exam-tile.active')].map((e) => e.dataset.exam),
      subjects: options('#subject-select'),
      subject: q('#subject-select').value,
      years: options('#year-select'),
      year: q('#year-select').value,
      start: q('#btn-start-practice').disabled ? 'disabled' : 'enabled',
      stats: [...q('#stats-grid').children].map((c) => (c.matches('div.stat-card') && c.children.length === 2
        ? [shownText(c.querySelector(':scope > .stat-val')), shownText(c.querySelector(':scope > .stat-lbl'))]
        : c.outerHTML)),
    }),
    session: () => {
      const dots = [...q('#question-grid').children];
      return {
        screens: shownIds('.screen'),
        title: text('#cbt-title'),
        progress: text('#cbt-progress'),
        timer: text('#cbt-timer'),
        timer_class: q('#cbt-timer').className,
        number: text('#q-number'),
        question: text('#q-text'),
        options: ['a', 'b', 'c', 'd'].map((l) => text('#opt-' + l)),
        selected: [...document.querySelectorAll('.option-btn.selected')].map((b) => b.dataset.opt),
        dots: dots.map((d) => (d.matches('button.q-dot') ? d.textContent : d.outerHTML)),
        answered: positions(dots, 'answered'),
        current: positions(dots, 'current'),
        prev: q('#btn-prev').disabled ? 'disabled' : 'enabled',
        next: text('#btn-next'),
      };
    },
    results: () => {
      const circle = q('#score-circle');
      return {
        screens: shownIds('.screen'),
        percent: text('#score-percent'),
        fraction: text('#score-fraction'),
        message: text('#score-message'),
        meta: text('#score-meta'),
        circle: getComputedStyle(circle).borderTopColor,
        circle_style: circle.getAttribute('style'),
        review: shown(q('#review-section')) ? 'shown' : 'hidden',
        review_label: text('#btn-review'),
        items: q('#review-list').children.length,
      };
    },
    review: () => [...q('#review-list').children].map((item) => {
      const question = item.querySelector(':scope > .review-q');
      const explanation = item.querySelector(':scope > .review-expl');
      return {
        class: item.className,
        parts: [...item.children].map((c) => c.className),
        q: question ? shownText(question) : null,
        q_tags: tags(question),
        chips: [...item.querySelectorAll('.review-ans > span')].map((s) => [s.className, shownText(s)]),
        expl: explanation ? shownText(explanation) : null,
        expl_tags: tags(explanation),
      };
    }),
  };
})();
)JS";

// Generated papers: Mathematics year 2000+N holds N questions, ids N*1000+i; question i (from 1) has the
// right letter "ABCD"[(i-1) % 4].
constexpr std::string_view paper_bank_rows = R"sql(
INSERT INTO exams VALUES (1, 'JAMB'), (2, 'WAEC'), (3, 'POSTUTME'), (4, 'GCE');
INSERT INTO subjects VALUES
  (10, 'Biology', 1), (11, 'Mathematics', 1), (12, 'Chemistry', 1),
  (20, 'English Language', 2), (21, 'Literature', 2),
  (30, 'Use of English', 3),
  (40, 'Economics', 4);
INSERT INTO questions VALUES
  (501, 'What is x<sup>2</sup> when x = 3?', '6', '9', '<b>12</b>', '3 & 4', 'B',
        'Since x<sup>2</sup> = 3 × 3 = 9', 10, 2020, 1),
  (502, 'Read the lines:' || char(10) || 'first line' || char(10) || '    indented   line',
        'one', 'two', 'three', 'four', 'c', '', 10, 2020, 1),
  (503, 'Which letter is stored with a blank after it?', 'A one', 'B two', 'C three', 'D four', 'A ',
        NULL, 10, 2020, 1),
  (504, 'Pick the last option', 'w', 'x', 'y', 'z', 'D', 'D is the last letter', 10, 2020, 1),
  (505, 'The basic unit of life is the', 'cell', 'atom', 'organ', 'tissue', 'A', NULL, 10, 2018, 1),
  (506, 'Plants make food by', 'respiration', 'photosynthesis', 'digestion', 'osmosis', 'B', NULL, 10, 2018, 1),
  (507, 'A question of no particular year', 'a', 'b', 'c', 'd', 'A', NULL, 10, 0, 1),
  (508, 'Chemistry without a year', 'a', 'b', 'c', 'd', 'A', NULL, 12, 0, 1),
  (509, 'Chemistry before any year', 'a', 'b', 'c', 'd', 'B', NULL, 12, -1, 1),
  (700001, 'Choose the noun', 'run', 'dog', 'fast', 'blue', 'B', NULL, 20, 2019, 2),
  (700002, 'Choose the verb', 'run', 'dog', 'fast', 'blue', 'A', NULL, 20, 2019, 2),
  (710001, 'Who wrote the play?', 'Soyinka', 'Achebe', 'Okri', 'Adichie', 'A', NULL, 21, 2017, 2),
  (800001, 'Demand falls when price', 'rises', 'falls', 'stays', 'halves', 'A', NULL, 40, 2016, 4),
  (800002, 'Money is a medium of', 'exchange', 'storage', 'taxation', 'barter', 'A', NULL, 40, 2016, 4);
WITH RECURSIVE
  sizes(n) AS (VALUES (1), (3), (4), (8), (40), (100), (200)),
  seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 200)
INSERT INTO questions
  SELECT n * 1000 + i, 'Paper ' || n || ', question ' || i,
         'Option A of ' || i, 'Option B of ' || i, 'Option C of ' || i, 'Option D of ' || i,
         substr('ABCD', (i - 1) % 4 + 1, 1), NULL, 11, 2000 + n, 1
  FROM sizes JOIN seq ON i <= n;
WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 1000)
INSERT INTO questions
  SELECT 900000 + i, 'English question ' || i, 'a', 'b', 'c', 'd', 'A', NULL, 20, 2015, 2 FROM seq;
WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 5)
INSERT INTO questions
  SELECT 600000 + i, 'Use of English question ' || i, 'a', 'b', 'c', 'd', 'C', NULL, 30, 2022, 3 FROM seq;
)sql";

// Only exams 1 and 4 get subjects here. Chemistry's only years are 0 and -1, and every question
// has NULL in its last column.
constexpr std::string_view thin_bank_rows = R"sql(
INSERT INTO exams VALUES (1, 'JAMB'), (2, 'WAEC'), (3, 'POSTUTME'), (4, 'GCE');
INSERT INTO subjects VALUES (10, 'Chemistry', 1), (40, 'Economics', 4);
INSERT INTO questions VALUES
  (1, 'Chemistry without a year', 'a', 'b', 'c', 'd', 'A', NULL, 10, 0, NULL),
  (2, 'Chemistry before any year', 'a', 'b', 'c', 'd', 'B', NULL, 10, -1, NULL),
  (3, 'Demand falls when price', 'rises', 'falls', 'stays', 'halves', 'A', NULL, 40, 2016, NULL),
  (4, 'Money is a medium of', 'exchange', 'storage', 'taxation', 'barter', 'A', NULL, 40, 2016, NULL);
)sql";

// Carries its own schema, which has no subjects table, so the lone question's subject 10 has no
// row anywhere.
constexpr std::string_view no_subjects_bank = R"sql(
CREATE TABLE exams (exam_id INTEGER PRIMARY KEY, exam_name TEXT);
CREATE TABLE questions (question_id INTEGER PRIMARY KEY, question_text TEXT, option_a TEXT, option_b TEXT,
                        option_c TEXT, option_d TEXT, correct_option TEXT, explanation TEXT,
                        subject_id INTEGER, exam_year INTEGER, exam_id INTEGER);
INSERT INTO exams VALUES (1, 'JAMB'), (2, 'WAEC');
INSERT INTO questions VALUES (1, 'Orphan question', 'a', 'b', 'c', 'd', 'A', NULL, 10, 2020, 1);
)sql";

// Answers calls that were not held, and also calls released from the hold. A command named in both
// failing and holding is therefore rejected when released. The rejection payload is the JSON text
// of the string, not the bare words.
bool forward(shell::CommandCall call) {
  if (gate().failing.contains(call.name)) {
    call.responder.reject(json("database is locked").dump());
    return true;
  }
  return handle_invoke(std::move(call));
}

bool gated_commands(shell::CommandCall call) {
  // The barrier is answered before logging, so it never appears in gate().calls or calls_named.
  if (call.name == barrier_name) {
    call.responder.resolve("null");
    return true;
  }
  CommandGate& g = gate();
  const json* args = std::get_if<json>(&call.payload);
  // A payload that is not json is logged as the marker "<bytes>".
  g.calls.push_back(LoggedCall{call.name, args ? *args : json("<bytes>")});
  // A held call keeps its responder unanswered until release_held forwards it or the destructor
  // clears the held list.
  if (g.holding.contains(call.name)) {
    g.held.push_back(std::move(call));
    return true;
  }
  return forward(std::move(call));
}

ShellOptions configure(const PageOptions& options) {
  CommandGate& g = gate();
  // Resetting the whole gate first drops the log and any held calls left by an earlier shell. This
  // runs in PageShell's member initializer, before the shell exists to send commands.
  g = CommandGate{};
  g.failing = options.failing;
  g.holding = options.holding;
  // The arrow function opened here is closed by the "})();" that ends page_test_body, so the
  // readers and the body share one scope. That matters because the body calls shownText and
  // deepAll without defining them itself.
  return ShellOptions{.bank_sql = options.bank_sql,
                      .before_page_script = "(() => {" + std::string(bank_tree_readers) + std::string(page_test_body),
                      .command_handler = gated_commands};
}

// A JSON dump gives a double-quoted literal that script accepts. For example, a"b becomes "a\"b".
std::string quoted(std::string_view text) { return json(std::string(text)).dump(); }

// Filled in by on_snapshot. done is set whether or not a surface arrived, and error holds the
// message if one was reported.
struct SnapshotState {
  bool done = false;
  cairo_surface_t* surface = nullptr;
  std::string error;
};

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<SnapshotState*>(data);
  GError* error = nullptr;
  state->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error) {
    // The message is copied before g_error_free releases it.
    state->error = error->message;
    g_error_free(error);
  }
  state->done = true;
}

}  // namespace

// Built once on first use; the returned reference stays valid for the life of the process.
const std::string& paper_bank_sql() {
  static const std::string sql = std::string(test::standard_schema_sql) + std::string(paper_bank_rows);
  return sql;
}

const std::string& thin_bank_sql() {
  static const std::string sql = std::string(test::standard_schema_sql) + std::string(thin_bank_rows);
  return sql;
}

const std::string& no_subjects_bank_sql() {
  static const std::string sql{no_subjects_bank};
  return sql;
}

// k counts from 0, so right_letter(k) matches the generated papers' "ABCD"[(i-1) % 4] with i =
// k+1. wrong_letter is always the next letter, wrapping D to A.
char right_letter(std::size_t k) { return "ABCD"[k % 4]; }
char wrong_letter(std::size_t k) { return "ABCD"[(k + 1) % 4]; }

// Right letters come first, then wrong ones, then '.' for the rest, which __page.answer leaves
// unanswered. For example, pattern(6, 2, 3) gives "ABDAB.". If right + wrong exceeds n, the extra
// letters are cut off at n.
std::string pattern(std::size_t n, std::size_t right, std::size_t wrong) {
  std::string letters(n, '.');
  for (std::size_t k = 0; k < n; ++k) {
    if (k < right)
      letters[k] = right_letter(k);
    else if (k < right + wrong)
      letters[k] = wrong_letter(k);
  }
  return letters;
}

// One gate for the whole process, shared by every shell; configure resets it for each new
// PageShell.
CommandGate& gate() {
  static CommandGate instance;
  return instance;
}

// Copies the matching calls in the order they arrived.
std::vector<LoggedCall> calls_named(std::string_view name) {
  std::vector<LoggedCall> found;
  for (const auto& call : gate().calls)
    if (call.name == name) found.push_back(call);
  return found;
}

PageShell::PageShell(PageOptions options) : shell(configure(options)) {
  // The drain at boot lets the page's start-up commands be answered before the test reads
  // anything. It is skipped if the shell failed or the options ask not to wait.
  if (shell.ready() && options.wait_for_boot) drain();
}

// Held calls go unanswered before the window goes away.
PageShell::~PageShell() { gate().held.clear(); }

// Each round awaits the barrier, which settles only after earlier answers reach the page, then a
// zero timeout so the page's follow-up code runs. A later round picks up commands the page sent in
// reaction to those replies, and four rounds bound how many such steps are waited for.
void PageShell::drain() {
  js("for (let i = 0; i < 4; i++) {"
     "  await window.__VEXLORA_BRIDGE__.invoke('" + std::string(barrier_name) + "');"
     "  await new Promise((resolve) => setTimeout(resolve, 0));"
     "}");
}

void PageShell::release_held() {
  // Taking the list out first empties held before forwarding. forward does not check holding
  // again, so these calls are answered, while new calls with the same name will still be held.
  auto calls = std::exchange(gate().held, {});
  for (auto& call : calls) forward(std::move(call));
  drain();
}

void PageShell::click(std::string_view selector) { js("__page.click(" + quoted(selector) + ");"); }

void PageShell::choose(std::string_view selector, std::string_view value) {
  js("__page.choose(" + quoted(selector) + ", " + quoted(value) + ");");
}

std::string PageShell::text(std::string_view selector) {
  auto value = js("return __page.text(" + quoted(selector) + ");");
  // A result that is not a string, such as null, comes back as its JSON text, so callers compare
  // against "null" rather than hitting a type error.
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string PageShell::classes(std::string_view selector) {
  auto value = js("return __page.classes(" + quoted(selector) + ");");
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// The page side finishes running CSS transitions before the second read, so the value is the end
// state.
std::string PageShell::style(std::string_view selector, std::string_view property) {
  auto value = js("return __page.style(" + quoted(selector) + ", " + quoted(property) + ");");
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// Draining after the tile click and after the subject choice lets the command replies fill the
// next select first. __page.choose throws if the value is not among its options. The year choice
// is not drained here.
void PageShell::choose_paper(std::string_view exam, int subject_id, int year) {
  click(".exam-tile[data-exam=\"" + std::string(exam) + "\"]");
  drain();
  choose("#subject-select", std::to_string(subject_id));
  drain();
  choose("#year-select", std::to_string(year));
}

void PageShell::start_practice(std::string_view exam, int subject_id, int year) {
  choose_paper(exam, subject_id, year);
  click("#btn-start-practice");
  // The click's commands, and the session they load, are answered before the test reads anything.
  drain();
}

void PageShell::start_mock(std::string_view exam) {
  // There is no drain between these two clicks, so the mock card's button has to exist as soon as
  // the view is shown.
  click(".nav-item[data-view=\"mock\"]");
  click(".mock-card[data-exam=\"" + std::string(exam) + "\"] button");
  drain();
}

// Each letter clicks the question dot at its position, then that option; '.' skips the position.
void PageShell::answer(std::string_view pattern) { js("__page.answer(" + quoted(pattern) + ");"); }

// Jumps to the last question and presses next from there.
void PageShell::finish() { js("__page.finish();"); }

// Only intervals registered at 1000 ms fire, each once per second in registration order; any other
// interval never fires.
void PageShell::tick(int seconds) { js("__pageClock.tick(" + std::to_string(seconds) + ");"); }

// The ms of every live interval, in registration order. An empty list means every interval has
// been cleared.
json PageShell::countdowns() { return js("return __pageClock.intervals();"); }

json PageShell::home() { return js("return __page.home();"); }
json PageShell::session() { return js("return __page.session();"); }
json PageShell::results() { return js("return __page.results();"); }
json PageShell::review() { return js("return __page.review();"); }

// Only the keys named in expected are taken from facts. Extra keys in facts are ignored. A missing
// key, or facts that are not an object, shows up as "<missing>" in the failure. The trace points
// the report at the caller's line.
void expect_subset(const json& facts, const json& expected, std::source_location where) {
  testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "expect_subset");
  json picked = json::object();
  for (const auto& [key, value] : expected.items())
    picked[key] = facts.is_object() && facts.contains(key) ? facts[key] : json("<missing>");
  EXPECT_EQ(picked, expected);
}

void expect_subset(const json& facts, const char* expected_json, std::source_location where) {
  // Parsing without exceptions yields a discarded value on bad JSON, which is reported at the
  // caller's line instead of throwing.
  json expected = json::parse(expected_json, nullptr, false);
  if (expected.is_discarded()) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "bad expectation: " << expected_json;
    return;
  }
  expect_subset(facts, expected, where);
}

void expect_quiet_page(const ScenarioShell& shell, std::source_location where) {
  testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "expect_quiet_page");
  for (const auto& message : shell.page_messages()) {
    // Each bad message fails on its own, with its kind and text. Messages of any other kind pass.
    const bool bad = message.kind == "error" || message.kind == "uncaught" || message.kind == "rejection" ||
                     message.kind == "csp";
    EXPECT_FALSE(bad) << message.kind << ": " << message.text;
  }
}

std::string Snapshot::colour_at(int x, int y) const {
  // Any coordinate off the picture gives "outside" rather than reading past the array.
  if (x < 0 || y < 0 || x >= width || y >= height) return "outside";
  const std::uint32_t pixel = argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)];
  char text[8];
  // The top byte is dropped, leaving #RRGGBB. Seven characters plus the terminator fit in the
  // 8-byte buffer.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", (pixel >> 16) & 0xFFu, (pixel >> 8) & 0xFFu, pixel & 0xFFu);
  return text;
}

std::size_t differing_pixels(const Snapshot& a, const Snapshot& b) {
  // When sizes differ, the sum of both sizes is returned, which is never zero. Same-sized shots
  // are compared by index alone.
  if (a.argb.size() != b.argb.size()) return a.argb.size() + b.argb.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.argb.size(); ++i) n += a.argb[i] != b.argb[i] ? 1 : 0;
  return n;
}

Snapshot snapshot(ScenarioShell& shell, const std::string& png_path) {
  Snapshot shot;
  // The picture of a state, not of a moment in a transition towards it.
  shell.js("for (const a of document.getAnimations()) if (a instanceof CSSTransition) a.finish();"
           "await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));");
  SnapshotState state;
  webkit_web_view_get_snapshot(shell.view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                               on_snapshot, &state);
  // pump_until runs the loop until the callback has set done. With no surface, or if pumping
  // fails, an empty shot is returned after the failure is reported.
  if (!shell.pump_until([&] { return state.done; }) || !state.surface) {
    ADD_FAILURE() << "no snapshot: " << state.error;
    return shot;
  }
  // The surface is destroyed on every return path below.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(state.surface, cairo_surface_destroy);
  // An empty path skips the PNG. A failed write is reported, but the pixels are still returned.
  if (!png_path.empty() && cairo_surface_write_to_png(surface.get(), png_path.c_str()) != CAIRO_STATUS_SUCCESS)
    ADD_FAILURE() << "cannot write " << png_path;

  // Copy onto an image surface of known format, whatever kind the web view handed over.
  cairo_surface_flush(surface.get());
  // The clip extents of a context on the surface give its bounds whatever the surface type.
  // Painting at -x1, -y1 then puts the bounds' top-left corner at the image origin.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_t* probe = cairo_create(surface.get());
  cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
  cairo_destroy(probe);
  shot.width = static_cast<int>(x2 - x1);
  shot.height = static_cast<int>(y2 - y1);
  // RGB24 keeps each pixel in one 32-bit word whose top byte is unused.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot.width, shot.height), cairo_surface_destroy);
  cairo_t* cr = cairo_create(image.get());
  cairo_set_source_surface(cr, surface.get(), -x1, -y1);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image.get());
  // Rows are addressed by stride, which can exceed width * 4, and copied into a dense row-major
  // array of width * height.
  const int stride = cairo_image_surface_get_stride(image.get());
  const unsigned char* data = cairo_image_surface_get_data(image.get());
  shot.argb.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  for (int y = 0; y < shot.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < shot.width; ++x)
      shot.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) + static_cast<std::size_t>(x)] =
          row[x];
  }
  return shot;
}

}  // namespace vexlora::scenario::page
