// The page's looks that the student relies on, read as computed styles and from snapshots of the web view:
// what is shown, the state classes, scrolling inside areas, and the dark theme at the window's size.
// With VEXLORA_SHOTS_DIR set, the snapshot test also leaves its pictures there as PNG files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenario/page_fixture.hpp"

namespace {

using nlohmann::json;
using namespace vexlora::scenario::page;

// The expected colours are in the exact "rgb(r, g, b)" text that computed styles return, since
// every check compares strings.
constexpr const char* green = "rgb(0, 200, 150)";
constexpr const char* blue = "rgb(47, 129, 247)";
constexpr const char* muted = "rgb(139, 148, 158)";
constexpr const char* text_colour = "rgb(230, 237, 243)";

// One expected computed style: the first element matching `selector` must report `value` for
// `property`.
struct Look {
  const char* selector;
  const char* property;
  const char* value;
};

// Uses EXPECT rather than ASSERT, so one run reports every mismatching look, each tagged with its
// selector and property.
void expect_looks(PageShell& page, const std::vector<Look>& looks) {
  for (const Look& look : looks)
    EXPECT_EQ(page.style(look.selector, look.property), look.value) << look.selector << " " << look.property;
}

TEST(PageLooks, StateClassesGiveTheirLooks) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  expect_looks(page, {
      {".nav-item[data-view=\"practice\"]", "color", green},
      {".nav-item[data-view=\"practice\"]", "font-weight", "600"},
      {".nav-item[data-view=\"practice\"]", "background-color", "rgba(0, 200, 150, 0.12)"},
      {".nav-item[data-view=\"mock\"]", "color", muted},
      {".exam-tile[data-exam=\"JAMB\"]", "border-top-color", green},
      {".exam-tile[data-exam=\"JAMB\"] .exam-tile-name", "color", green},
      {".exam-tile[data-exam=\"WAEC\"] .exam-tile-name", "color", text_colour},
      {"#btn-start-practice", "opacity", "0.4"},
      {"#btn-start-practice", "cursor", "not-allowed"},
  });
  // A full choice of exam, subject and year is what turns the start button from its disabled look
  // to its enabled one.
  page.choose_paper("JAMB", 10, 2020);
  expect_looks(page, {{"#btn-start-practice", "opacity", "1"}, {"#btn-start-practice", "cursor", "pointer"}});

  // `hidden` wins over every display rule.
  for (const char* id : {"#screen-home", "#view-practice", "#btn-start-practice"}) {
    // Each element gets `hidden` and has it removed again, so later steps of this test see the
    // page as it was.
    page.js("document.querySelector('" + std::string(id) + "').classList.add('hidden');");
    EXPECT_EQ(page.style(id, "display"), "none") << id;
    page.js("document.querySelector('" + std::string(id) + "').classList.remove('hidden');");
  }

  // Timer states, whatever set them.
  struct TimerLook {
    const char* classes;
    const char* colour;
    const char* animation;
  };
  for (const TimerLook& t : {TimerLook{"cbt-timer", green, "none"},
                             TimerLook{"cbt-timer warning", "rgb(210, 153, 34)", "pulse 1s"},
                             TimerLook{"cbt-timer danger", "rgb(248, 81, 73)", "pulse 0.5s"},
                             TimerLook{"cbt-timer warning danger", "rgb(248, 81, 73)", "pulse 0.5s"}}) {
    // Sets the class list directly instead of running the countdown, so each state is read at
    // once; the last case carries both classes, and danger's colour and pulse must win.
    page.js("document.getElementById('cbt-timer').className = '" + std::string(t.classes) + "';");
    const std::string name = page.style("#cbt-timer", "animation-name");
    EXPECT_EQ(page.style("#cbt-timer", "color"), t.colour) << t.classes;
    // With no animation only the name ("none") is compared; otherwise name and duration are
    // joined, e.g. "pulse" and "1s" become "pulse 1s".
    EXPECT_EQ(name == "none" ? name : name + " " + page.style("#cbt-timer", "animation-duration"), t.animation)
        << t.classes;
  }

  // In a session: Q1 answered and on show, Q2 on show, Q3 neither.
  page.click("#btn-start-practice");
  // Waits for the answered question list, so the session screen and its options exist before an
  // option is clicked.
  page.drain();
  // Answering B while question 1 is on show gives its dot the answered fill (green) together with
  // the on-show border and text (blue).
  page.click(".option-btn[data-opt=\"B\"]");
  expect_looks(page, {
      {".screen.active", "display", "flex"},
      {".option-btn[data-opt=\"B\"]", "border-top-color", blue},
      {".option-btn[data-opt=\"B\"]", "background-color", "rgba(47, 129, 247, 0.12)"},
      {".option-btn[data-opt=\"A\"]", "border-top-color", "rgb(48, 54, 61)"},
      {".q-dot:nth-child(1)", "background-color", green},
      {".q-dot:nth-child(1)", "border-top-color", blue},
      {".q-dot:nth-child(1)", "color", blue},
      {".q-dot:nth-child(1)", "font-weight", "800"},
  });
  // Moving to question 2: dot 1 keeps its fill but loses the on-show marks, and dot 2 takes them
  // without a fill.
  page.click(".q-dot:nth-child(2)");
  expect_looks(page, {
      {".q-dot:nth-child(1)", "background-color", green},
      {".q-dot:nth-child(1)", "border-top-color", green},
      {".q-dot:nth-child(1)", "color", "rgb(0, 0, 0)"},
      {".q-dot:nth-child(2)", "background-color", "rgba(0, 0, 0, 0)"},
      {".q-dot:nth-child(2)", "border-top-color", blue},
      {".q-dot:nth-child(2)", "color", blue},
      {".q-dot:nth-child(3)", "color", muted},
      {".q-dot:nth-child(3)", "font-weight", "600"},
  });

  // These looks need at least one correct and one wrong review item on the page; each selector
  // matches the first of its kind.
  page.finish();
  expect_looks(page, {
      {".review-item.correct", "border-left-color", green},
      {".review-item.correct", "border-left-width", "4px"},
      {".review-item.wrong", "border-left-color", "rgb(248, 81, 73)"},
      {".review-correct-ans", "color", green},
      {".review-wrong-ans", "color", "rgb(248, 81, 73)"},
  });
  expect_quiet_page(page.shell);
}

TEST(PageLooks, LongContentScrollsInsideItsAreaAndTheWindowNever) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  // Whether the window or an area holds more than it shows, and whether scrolling `area` to its end
  // brings its last element `last` into view while the header stays put.
  const auto facts = [&](const std::string& area, const std::string& last) {
    // Sets scrollTop to scrollHeight, which the browser clamps to the furthest reachable position,
    // then compares rectangles; the 0.5 px slack allows for fractional layout.
    return page.js(R"JS(
      const doc = document.scrollingElement;
      const area = document.querySelector(')JS" + area + R"JS(');
      const overflows = area.scrollHeight > area.clientHeight;
      area.scrollTop = area.scrollHeight;
      const box = area.getBoundingClientRect();
      const last = document.querySelector(')JS" + last + R"JS(').getBoundingClientRect();
      return { window: doc.scrollHeight > window.innerHeight || doc.scrollWidth > window.innerWidth,
               overflows, scrolled: area.scrollTop > 0,
               last_in_view: last.top >= box.top && last.bottom <= box.bottom + 0.5 };
    )JS");
  };
  // The result expected of any long area: the area overflows, scrolls and shows its last element,
  // while the window itself never overflows.
  const json scrolls = json::parse(R"({"window": false, "overflows": true, "scrolled": true, "last_in_view": true})");

  // Five statistic cards in columns of at least 180px: four fit beside each other, the fifth wraps.
  page.click(".nav-item[data-view=\"stats\"]");
  // `columns` counts the tracks in the resolved grid template; `rows` counts distinct rounded card
  // tops, so four cards in a row plus one wrapped give 2.
  EXPECT_EQ(page.js(R"JS(
    const cards = [...document.querySelectorAll('#stats-grid .stat-card')].map((c) => c.getBoundingClientRect());
    return { columns: getComputedStyle(document.getElementById('stats-grid')).gridTemplateColumns.split(' ').length,
             rows: new Set(cards.map((r) => Math.round(r.top))).size,
             narrowest: Math.min(...cards.map((r) => r.width)) >= 180 };
  )JS"),
            json::parse(R"({"columns": 4, "rows": 2, "narrowest": true})"));

  // Mathematics 2200 is the generated paper of 200 questions, so its question grid is longer than
  // the navigation panel.
  page.start_practice("JAMB", 11, 2200);
  EXPECT_EQ(facts(".nav-panel", "#question-grid > :last-child"), scrolls);
  // After the panel has scrolled, the header's top still at 0 shows that the window did not scroll
  // with it.
  EXPECT_EQ(page.js("return Math.round(document.querySelector('.cbt-header').getBoundingClientRect().top);"), 0);

  page.finish();
  page.click("#btn-review");
  // After finishing the 200-question paper the review list is long, and here the results screen
  // itself is the area that scrolls.
  EXPECT_EQ(facts("#screen-results", "#review-list > :last-child"), scrolls);
  expect_quiet_page(page.shell);
}

// True when some pixel in the rectangle is strongly coloured, i.e. its channel spread (max minus
// min) exceeds 120; "#161B22" spreads only 0x22-0x16 = 12, while a pure orange such as "#FF8800"
// spreads 255.
bool has_colour_in(const Snapshot& shot, const json& rect) {
  const int left = rect["left"].get<int>(), top = rect["top"].get<int>();
  const int right = rect["right"].get<int>(), bottom = rect["bottom"].get<int>();
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const std::string c = shot.colour_at(x, y);
      // Only "#RRGGBB" text is parsed; a result of any other length is skipped.
      if (c.size() != 7) continue;
      const int r = std::stoi(c.substr(1, 2), nullptr, 16), g = std::stoi(c.substr(3, 2), nullptr, 16),
                b = std::stoi(c.substr(5, 2), nullptr, 16);
      if (std::max({r, g, b}) - std::min({r, g, b}) > 120) return true;
    }
  }
  return false;
}

// Floor and ceil widen the box outward to whole pixels, so the scan covers every pixel the element
// touches.
json rect_of(PageShell& page, const std::string& selector) {
  return page.js("const r = document.querySelector('" + selector + "').getBoundingClientRect();"
                 "return { left: Math.floor(r.left), top: Math.floor(r.top), right: Math.ceil(r.right),"
                 "         bottom: Math.ceil(r.bottom) };");
}

TEST(PageLooks, SnapshotsShowTheDarkThemeAtTheWindowsSize) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  // Without VEXLORA_SHOTS_DIR an empty path is passed to snapshot.
  const char* dir = std::getenv("VEXLORA_SHOTS_DIR");
  auto shot = [&](const char* name) { return snapshot(page.shell, dir ? std::string(dir) + "/" + name : ""); };

  page.choose_paper("JAMB", 10, 2020);
  Snapshot home = shot("home-practice.png");
  // The snapshot's size is expected to equal the window's, 1200 by 800 pixels.
  EXPECT_EQ(home.width, 1200);
  EXPECT_EQ(home.height, 800);
  EXPECT_EQ(home.colour_at(4, 796), "#161B22");     // sidebar
  EXPECT_EQ(home.colour_at(1196, 796), "#0D1117");  // page
  // The emoji are drawn in colour.
  EXPECT_TRUE(has_colour_in(home, rect_of(page, ".exam-tile[data-exam=\"WAEC\"] .exam-tile-icon")));
  EXPECT_TRUE(has_colour_in(home, rect_of(page, ".nav-item[data-view=\"stats\"] .nav-icon")));

  page.click(".nav-item[data-view=\"mock\"]");
  Snapshot mock = shot("home-mock.png");
  EXPECT_TRUE(has_colour_in(mock, rect_of(page, ".mock-card[data-exam=\"WAEC\"] .mock-icon")));
  page.click(".nav-item[data-view=\"stats\"]");
  shot("home-stats.png");

  page.click(".nav-item[data-view=\"practice\"]");
  page.click("#btn-start-practice");
  page.drain();
  page.answer("B");
  page.click(".q-dot:nth-child(2)");
  page.click(".option-btn[data-opt=\"C\"]");
  // Runs the countdown on by 75 seconds, so the session picture shows the timer after it has
  // moved.
  page.tick(75);
  Snapshot session = shot("session.png");
  EXPECT_EQ(session.colour_at(4, 4), "#161B22");      // header
  EXPECT_EQ(session.colour_at(600, 796), "#0D1117");  // question panel

  // Moves to question 4, the last of this paper, before finishing.
  page.click(".q-dot:nth-child(4)");
  page.finish();
  page.click("#btn-review");
  Snapshot results = shot("results-review.png");
  EXPECT_EQ(results.width, 1200);
  // On the results screen the top-left corner shows the page background, where the session had the
  // header colour.
  EXPECT_EQ(results.colour_at(4, 4), "#0D1117");
  expect_quiet_page(page.shell);
}

}  // namespace
