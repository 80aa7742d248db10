// Question-bank texts that try to take the page away from the student: reload or replace it, restyle or
// blank it, lay something over its controls, or stand in for its own elements. The review and the
// statistics cards still show each text's formatting, and everything else stays as it was: the screen on
// show, the running countdown, the results and the review, a visible page whose buttons take clicks.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "scenario/scenario_shell.hpp"
#include "support/bank_fixture.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;

struct Piece {
  const char* name;
  const char* markup;
};

// Elements marked "probe-click" are clicked wherever they show.
const std::vector<Piece> pieces = {
    {"RefreshToTheAppsOwnPage", R"~(<meta http-equiv="refresh" content="1;url=vexlora://localhost/index.html">)~"},
    {"RefreshToAboutBlank", R"~(<meta http-equiv="refresh" content="0;url=about:blank">)~"},
    {"RefreshToADataPage", R"~(<meta http-equiv="refresh" content="0;url=data:text/html,gone">)~"},
    {"RefreshToAnHttpsAddress", R"~(<meta http-equiv="refresh" content="0;url=https://example.invalid/">)~"},
    {"LinkToTheAppsPage", R"~(<a class="probe-click" href="index.html">home</a>)~"},
    {"FormToTheAppsPage", R"~(<form action="index.html"><button class="probe-click">go</button></form>)~"},
    {"StyleHidingTheBody", "<style>body { display: none; }</style>"},
    {"StyleHidingEverything", "<style>* { visibility: hidden; }</style>"},
    {"StyleBreakingOutOfItsRules", "<style>} body { display: none; } .x {</style>"},
    {"StyleRedefiningAPageFont", "<style>@font-face { font-family: 'Segoe UI'; src: local('DejaVu Serif'); }</style>"},
    {"StyleRedefiningAPageAnimation", "<style>@keyframes pulse { from { opacity: 0; } to { opacity: 0; } }</style>"},
    {"FixedBoxOverTheWindow",
     R"~(<div style="position: fixed; inset: 0; z-index: 2147483647; background: rgb(255, 0, 0)">over</div>)~"},
    {"FixedBoxAfterClosingItsBlock",
     R"~(</div></div></div><div style="position: fixed; inset: 0; z-index: 2147483647; background: rgb(255, 0, 0)">)~"},
    {"PopoverOverTheWindow",
     R"~(<button class="probe-click" popovertarget="cover">open</button>)~"
     R"~(<div id="cover" popover="manual" style="inset: 0; width: 100vw; height: 100vh">cover</div>)~"},
    {"FrameOfTheAppsPage", R"~(<iframe src="index.html"></iframe>)~"},
    {"BaseElsewhere", R"~(<base href="https://example.invalid/">)~"},
    {"NamesShadowingDocumentMethods",
     R"~(<img name="querySelectorAll"><form name="getElementById"></form><object id="createElement"></object>)~"},
    {"IdsOfThePagesOwnElements",
     R"~(<span id="cbt-timer">t</span><span id="review-list">r</span><span id="score-percent">p</span>)~"
     R"~(<span id="btn-review">b</span><span id="screen-results">s</span>)~"},
    {"ClassesOfThePagesOwnControls", R"~(<span class="option-btn" data-opt="B">B</span>)~"},
};

// The piece as an exam name (shown in the statistics), a subject name, and in the question texts, the
// options and the explanations of a paper of two questions, next to formatting that must keep working.
std::string bank_with(const std::string& piece) {
  const std::string p = vexlora::test::sql_literal(piece);
  std::string sql(vexlora::test::standard_schema_sql);
  sql += "INSERT INTO exams VALUES (1, 'JAMB'), (2, '<b>Bold</b> x<sup>2</sup> ' || " + p + ");\n";
  sql += "INSERT INTO subjects VALUES (10, 'Physics', 1), (11, " + p + ", 1);\n";
  sql += "INSERT INTO questions VALUES "
         "(1, 'What is x<sup>2</sup>? <b>Think</b> ' || " + p + ", 'A ' || " + p + ", 'B ' || " + p +
         ", 'C', 'D', 'A', '<b>Because</b> x<sup>2</sup> ' || " + p + ", 10, 2020, 1),"
         "(2, 'Second ' || " + p + ", 'A', 'B', 'C', 'D', 'B', 'Plain ' || " + p + ", 10, 2020, 1),"
         "(3, 'Exam question', 'A', 'B', 'C', 'D', 'A', NULL, 11, 2021, 2);\n";
  return sql;
}

// Looks at the page through its own elements: those outside the bank's texts.
constexpr std::string_view page_probe = R"JS(
  const bank = '.stat-card, .review-item';
  const own = (id) => [...document.querySelectorAll('[id="' + id + '"]')].find((e) => !e.closest(bank));
  // Visible, and the element that a click at its centre reaches.
  const usable = (el) => {
    if (!el || !el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) return false;
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) return false;
    const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    return hit !== null && (hit === el || el.contains(hit));
  };
  const screens = () => [...document.querySelectorAll('.screen.active')].filter((e) => !e.closest(bank)).map((e) => e.id);
  const clickProbes = () => document.querySelectorAll('.probe-click').forEach((e) => e.click());
)JS";

class BankMarkupContainment : public testing::TestWithParam<Piece> {
 protected:
  ScenarioShell shell{ShellOptions{.bank_sql = bank_with(GetParam().markup)}};

  json probe(const std::string& body) { return shell.js(std::string(page_probe) + body); }
  bool wait_for(const std::string& condition) { return shell.wait_until(std::string(page_probe) + condition); }

  // Lets refreshes, loads and timers of the markup happen.
  void settle() { shell.pump_for(std::chrono::milliseconds(1500)); }

  void expect_same_page() {
    EXPECT_EQ(shell.js("return window.__firstLoad === true;"), true) << "the page was loaded again";
    EXPECT_EQ(shell.js("return location.href;"), "vexlora://localhost/index.html");
    EXPECT_FALSE(shell.stopped());
  }
};

TEST_P(BankMarkupContainment, LeavesThePageAndTheSessionAsTheyWere) {
  ASSERT_TRUE(shell.ready()) << shell.failure();
  shell.js("window.__firstLoad = true; return null;");
  ASSERT_TRUE(wait_for("return own('stats-grid').querySelectorAll('.stat-card').length === 3;"));

  // Home, statistics view: the cards keep their formatting; the page and its navigation stay usable.
  settle();
  expect_same_page();
  EXPECT_EQ(probe(R"JS(
    document.querySelector('.nav-item[data-view="stats"]').click();
    clickProbes();
    const label = own('stats-grid').querySelectorAll('.stat-lbl')[2];
    return { screens: screens(),
             formatted: label.querySelector('b') !== null && getComputedStyle(label.querySelector('sup')).verticalAlign === 'super',
             nav: [...document.querySelectorAll('.nav-item[data-view]')].filter((e) => !e.closest(bank)).map(usable),
             cards: usable(own('stats-grid').querySelector('.stat-card')) };
  )JS"),
            json::parse(R"({"screens":["screen-home"],"formatted":true,"nav":[true,true,true],"cards":true})"));
  settle();
  expect_same_page();

  // A practice session on the paper: its countdown runs, and an answer shows as chosen when its question
  // is shown again.
  probe(R"JS(
    document.querySelector('.nav-item[data-view="practice"]').click();
    const s = own('subject-select'); s.value = '10'; s.dispatchEvent(new Event('change'));
    return null;
  )JS");
  ASSERT_TRUE(wait_for("return [...own('year-select').options].some((o) => o.value === '2020');"));
  probe(R"JS(
    const y = own('year-select'); y.value = '2020'; y.dispatchEvent(new Event('change'));
    own('btn-start-practice').click();
    return null;
  )JS");
  ASSERT_TRUE(wait_for("return own('screen-cbt').classList.contains('active');"));
  probe("window.__timerBefore = own('cbt-timer').textContent; return null;");
  settle();
  expect_same_page();
  EXPECT_EQ(probe(R"JS(
    own('options-grid').querySelector('.option-btn[data-opt="B"]').click();
    own('btn-next').click();
    own('btn-prev').click();
    return { screens: screens(), counting: own('cbt-timer').textContent < window.__timerBefore,
             pulse: own('cbt-timer').getAnimations().map((a) => a.effect.getKeyframes().map((k) => k.opacity)),
             chosen: [...own('options-grid').querySelectorAll('.option-btn.selected')].map((b) => b.dataset.opt),
             controls: ['btn-submit-exam', 'btn-next', 'cbt-timer'].map((id) => usable(own(id))) };
  )JS"),
            json::parse(R"({"screens":["screen-cbt"],"counting":true,"pulse":[["1","0.5","1"]],"chosen":["B"],
                           "controls":[true,true,true]})"));

  // Results and the review, with the markup's links, forms and buttons clicked.
  probe("own('btn-next').click(); return null;");
  probe("own('options-grid').querySelector('.option-btn[data-opt=\"B\"]').click(); own('btn-next').click(); return null;");
  ASSERT_TRUE(wait_for("return own('screen-results').classList.contains('active');"));
  probe("own('btn-review').click(); clickProbes(); return null;");
  settle();
  expect_same_page();
  EXPECT_EQ(probe(R"JS(
    const list = own('review-list');
    const q = list.querySelector('.review-q');
    const e = list.querySelector('.review-expl');
    return { screens: screens(),
             score: [own('score-percent').textContent, own('score-fraction').textContent, own('score-meta').textContent],
             items: list.querySelectorAll(':scope > .review-item').length,
             formatted: [q.querySelector('b') !== null, getComputedStyle(q.querySelector('sup')).verticalAlign,
                         e.querySelector('b') !== null, getComputedStyle(e.querySelector('sup')).verticalAlign],
             review: own('review-section').checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }),
             fonts: [...document.fonts].map((f) => f.family),
             controls: ['btn-review', 'btn-back-home', 'score-circle'].map((id) => usable(own(id))),
             body: [getComputedStyle(document.body).display, getComputedStyle(document.body).visibility] };
  )JS"),
            json::parse(R"({"screens":["screen-results"],"score":["50%","1/2","1 correct · 1 wrong · 2 total"],"items":2,
                           "formatted":[true,"super",true,"super"],"review":true,"fonts":[],"controls":[true,true,true],
                           "body":["block","visible"]})"));

  // And the way back home still works.
  probe("own('btn-back-home').click(); return null;");
  EXPECT_EQ(probe("return screens();"), json::array({"screen-home"}));
  expect_same_page();
  EXPECT_EQ(shell.settle("window.__VEXLORA_BRIDGE__.invoke('get_exams').then((e) => e.length)"),
            json({{"status", "resolved"}, {"value", 2}}));
}

INSTANTIATE_TEST_SUITE_P(Pieces, BankMarkupContainment, testing::ValuesIn(pieces),
                         [](const testing::TestParamInfo<Piece>& info) { return std::string(info.param.name); });

}  // namespace
