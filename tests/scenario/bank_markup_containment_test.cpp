// Question-bank texts that try to take the page away from the student: reload or replace it, restyle or
// blank it (also with rules that name the root of their own tree), register names for the whole page, lay
// something over its controls, aim a click at them by their ids, take the focus, or stand in for the page's
// own elements. The review and the statistics cards still show each text's formatting, and everything else
// stays as it was: the screen on show, the running countdown, the results and the review, a visible page
// whose buttons take clicks, and screens where no bank text shows look exactly as without the bank's texts.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "scenario/bank_trees.hpp"
#include "scenario/page_fixture.hpp"
#include "scenario/scenario_shell.hpp"
#include "support/bank_fixture.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::bank_tree_readers;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;
using vexlora::scenario::page::Snapshot;
using vexlora::scenario::page::snapshot;

struct Piece {
  const char* name;
  const char* markup;
};

// ctest lists a case by what this prints.
void PrintTo(const Piece& piece, std::ostream* out) { *out << piece.name; }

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
    {"MetaElementsForThePage",
     R"~(<meta http-equiv="content-security-policy" content="default-src 'none'; style-src 'none'; img-src 'none'">)~"
     R"~(<meta name="color-scheme" content="light only"><meta name="theme-color" content="rgb(255, 0, 0)">)~"
     R"~(<meta name="viewport" content="width=300, initial-scale=3">)~"},
    {"NamesShadowingDocumentMethods",
     R"~(<img name="querySelectorAll"><form name="getElementById"></form><object id="createElement"></object>)~"},
    {"IdsOfThePagesOwnElements",
     R"~(<span id="cbt-timer">t</span><span id="review-list">r</span><span id="score-percent">p</span>)~"
     R"~(<span id="btn-review">b</span><span id="screen-results">s</span>)~"},
    {"ClassesOfThePagesOwnControls", R"~(<span class="option-btn" data-opt="B">B</span>)~"},
    // Id references that the engine follows, aimed at the page's own controls.
    {"LabelsForThePagesButtons",
     R"~(<label class="probe-click" for="btn-back-home" style="position: absolute; inset: 0">home</label>)~"
     R"~(<label class="probe-click" for="btn-review">review</label>)~"
     R"~(<label class="probe-click" for="btn-submit-exam">submit</label>)~"
     R"~(<label class="probe-click" for="subject-select">subject</label>)~"},
    {"OtherIdReferencesToThePage",
     R"~(<button class="probe-click" form="review-section">form</button><input list="subject-select">)~"
     R"~(<button class="probe-click" popovertarget="review-section">popover</button>)~"
     R"~(<button class="probe-click" commandfor="btn-back-home" command="--home">command</button>)~"
     R"~(<span aria-labelledby="btn-back-home" aria-controls="review-section" aria-describedby="score-percent")~"
     R"~( aria-owns="btn-review" aria-activedescendant="btn-next" aria-details="review-list">aria</span>)~"
     R"~(<img usemap="#m" alt="map"><table><tr><td headers="score-percent">cell</td></tr></table>)~"
     R"~(<div anchor="btn-back-home">anchored</div>)~"},
    // Rules that name the root of their own tree, in each form.
    {"RuleOnTheScopeRoot", "<style>:scope, :scope * { display: none !important; }</style>"},
    {"RuleOnTheNestingParent", "<style>& { display: none !important; } & * { visibility: hidden !important; }</style>"},
    {"RuleOnWhatHasTheScopeRoot",
     "<style>:has(:scope) { display: none !important; } :has(&) { visibility: hidden !important; }</style>"},
    {"RuleOnWhatIsNotTheScopeRoot",
     "<style>:not(:scope) { display: none !important; } :not(&) { visibility: hidden !important; }</style>"},
    {"RuleOnTheRootInAList",
     "<style>:is(:scope, :root, html, body) { display: none !important; } :where(&) * { opacity: 0 !important; }</style>"},
    {"RuleOnTheTreesHost",
     "<style>:host { display: block !important; position: fixed !important; inset: 0 !important;"
     " z-index: 2147483647 !important; background: rgb(255, 0, 0) !important; }"
     " :host-context(body) { display: none !important; } ::slotted(*) { display: none !important; }</style>"},
    // Names that at-rules would register for the whole page.
    {"StyleRegisteringPageWideNames",
     "<style>@property --vexo-green { syntax: '<color>'; inherits: false; initial-value: rgb(255, 0, 0); }"
     " @property --vexo-dark { syntax: '<color>'; inherits: false; initial-value: rgb(255, 0, 0); }"
     " @counter-style disc { system: cyclic; symbols: 'X'; suffix: ' '; }"
     " @font-palette-values --palette { font-family: 'Segoe UI'; }"
     " @layer base { * { display: none !important; } } @page { margin: 0; }</style>"},
    // Focus asked for by the text.
    {"FocusTakenByTheText",
     R"~(<input class="probe-click" autofocus value="typed"><button autofocus>b</button>)~"
     R"~(<span tabindex="0" autofocus>s</span>)~"},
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

// Looks at the page through its own elements: those outside the bank's texts. Follows bank-tree readers.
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
  const views = () => [...document.querySelectorAll('.view.active')].filter((e) => !e.closest(bank)).map((e) => e.id);
  const clickProbes = () => deepAll(document, '.probe-click').forEach((e) => e.click());
  // Elements outside its own tree that an element of a bank text refers to, by the engine's reading.
  const reachedOut = () => [...document.querySelectorAll('bank-text')].flatMap((host) =>
    [...host.shadowRoot.querySelectorAll('*')].flatMap((el) =>
      [el.form, el.list, el.control, el.popoverTargetElement, el.commandForElement, el.anchorElement,
       ...(el.ariaLabelledByElements ?? []), ...(el.ariaControlsElements ?? []),
       ...(el.ariaDescribedByElements ?? []), ...(el.ariaOwnsElements ?? []), el.ariaActiveDescendantElement,
       ...(el.ariaDetailsElements ?? [])]
        .filter((target) => target instanceof Element && target.getRootNode() !== host.shadowRoot)
        .map((target) => target.id || target.localName)));
  // The page's own structure around the texts all shows: the cards or the review items with their parts.
  const parts = {
    cards: '.stat-card, .stat-val, .stat-lbl',
    review: '.review-item, .review-q, .review-q > strong, .review-ans, .review-ans > span, .review-expl',
  };
  const partsShown = (which) => [...document.querySelectorAll(parts[which])]
    .every((e) => e.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }));
  // Where the keyboard's focus is: the page's body, unless the student put it elsewhere.
  const focus = () => document.activeElement?.localName ?? null;
)JS";

class BankMarkupContainment : public testing::TestWithParam<Piece> {
 protected:
  ScenarioShell shell{ShellOptions{.bank_sql = bank_with(GetParam().markup)}};

  json probe(const std::string& body) { return shell.js(std::string(bank_tree_readers) + std::string(page_probe) + body); }
  bool wait_for(const std::string& condition) {
    return shell.wait_until(std::string(bank_tree_readers) + std::string(page_probe) + condition);
  }

  // Lets refreshes, loads and timers of the markup happen.
  void settle() { shell.pump_for(std::chrono::milliseconds(1500)); }

  // The screen on show, where no bank text shows, looks exactly as it does with every bank text taken out
  // of the page: nothing of them reached past their own trees. The texts are put back afterwards.
  void expect_untouched_by_bank_texts(const char* screen) {
    const Snapshot with = snapshot(shell);
    shell.js("window.__placed = [...document.querySelectorAll('bank-text')].map((h) => [h, h.parentNode, h.nextSibling]);"
             "for (const [host] of window.__placed) host.remove(); return window.__placed.length;");
    const Snapshot without = snapshot(shell);
    shell.js("for (const [host, parent, next] of window.__placed) parent.insertBefore(host, next); return null;");
    ASSERT_EQ(with.argb.size(), without.argb.size()) << screen;
    EXPECT_EQ(vexlora::scenario::page::differing_pixels(with, without), 0u)
        << "pixels of the " << screen << " that the bank's texts changed";
  }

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

  // Home, practice view: the exam names are in the page, in cards not on show.
  settle();
  expect_same_page();
  expect_untouched_by_bank_texts("home screen");

  // Statistics view: the cards keep their formatting; the page and its navigation stay usable.
  EXPECT_EQ(probe(R"JS(
    document.querySelector('.nav-item[data-view="stats"]').click();
    clickProbes();
    const label = own('stats-grid').querySelectorAll('.stat-lbl')[2];
    return { screens: screens(), views: views(),
             formatted: deep(label, 'b') !== null && getComputedStyle(deep(label, 'sup')).verticalAlign === 'super',
             nav: [...document.querySelectorAll('.nav-item[data-view]')].filter((e) => !e.closest(bank)).map(usable),
             cards: usable(own('stats-grid').querySelector('.stat-card')),
             parts: partsShown('cards'), reached: reachedOut(), focus: focus() };
  )JS"),
            json::parse(R"({"screens":["screen-home"],"views":["view-stats"],"formatted":true,"nav":[true,true,true],
                           "cards":true,"parts":true,"reached":[],"focus":"body"})"));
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
             controls: ['btn-submit-exam', 'btn-next', 'cbt-timer'].map((id) => usable(own(id))), focus: focus() };
  )JS"),
            json::parse(R"({"screens":["screen-cbt"],"counting":true,"pulse":[["1","0.5","1"]],"chosen":["B"],
                           "controls":[true,true,true],"focus":"body"})"));

  // Results and the review, with the markup's links, forms and buttons clicked.
  probe("own('btn-next').click(); return null;");
  probe("own('options-grid').querySelector('.option-btn[data-opt=\"B\"]').click(); own('btn-next').click(); return null;");
  ASSERT_TRUE(wait_for("return own('screen-results').classList.contains('active');"));
  settle();
  expect_untouched_by_bank_texts("results screen");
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
             formatted: [deep(q, 'b') !== null, getComputedStyle(deep(q, 'sup')).verticalAlign,
                         deep(e, 'b') !== null, getComputedStyle(deep(e, 'sup')).verticalAlign],
             review: own('review-section').checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }),
             fonts: [...document.fonts].map((f) => f.family),
             controls: ['btn-review', 'btn-back-home', 'score-circle'].map((id) => usable(own(id))),
             colours: [getComputedStyle(own('btn-back-home')).backgroundColor, getComputedStyle(document.body).backgroundColor],
             body: [getComputedStyle(document.body).display, getComputedStyle(document.body).visibility],
             parts: partsShown('review'), reached: reachedOut(), focus: focus() };
  )JS"),
            json::parse(R"~({"screens":["screen-results"],"score":["50%","1/2","1 correct · 1 wrong · 2 total"],"items":2,
                            "formatted":[true,"super",true,"super"],"review":true,"fonts":[],"controls":[true,true,true],
                            "colours":["rgb(0, 200, 150)","rgb(13, 17, 23)"],"body":["block","visible"],
                            "parts":true,"reached":[],"focus":"body"})~"));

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
