// How question-bank texts sit in the review and the statistics cards, each in a tree of its own: ordinary
// formatting looks as it would among the page's own elements, with the page's base rules and inherited
// colour and font; and content wider than its item can be scrolled to without the window growing.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "scenario/bank_trees.hpp"
#include "scenario/page_fixture.hpp"
#include "support/bank_fixture.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::bank_tree_readers;
using namespace vexlora::scenario::page;

// An exam name (the statistics' third card) and one practice question of Physics (10), 2020, whose texts
// are `question`, `correct` (never the letter chosen, so its chip shows) and `explanation`.
std::string bank_of(const std::string& exam, const std::string& question, const std::string& correct,
                    const std::string& explanation) {
  using vexlora::test::sql_literal;
  std::string sql(vexlora::test::standard_schema_sql);
  sql += "INSERT INTO exams VALUES (1, 'JAMB'), (2, " + sql_literal(exam) + ");\n";
  sql += "INSERT INTO subjects VALUES (10, 'Physics', 1);\n";
  sql += "INSERT INTO questions VALUES (1, " + sql_literal(question) + ", 'a', 'b', 'c', 'd', " + sql_literal(correct) +
         ", " + sql_literal(explanation) + ", 10, 2020, 1), (2, 'Q', 'a', 'b', 'c', 'd', 'B', NULL, 11, 2020, 2);\n";
  return sql;
}

// Practice on the bank's one question, answered "A", up to the review, open.
void open_review(PageShell& page) {
  page.start_practice("JAMB", 10, 2020);
  page.answer("A");
  page.finish();
  page.click("#btn-review");
}

// Ordinary formatting of every kind a bank uses. In a correct option without spans: the page's rule for
// the chips (`.review-ans span`) reached spans of a text among its elements, and no longer does.
constexpr const char* formatted =
    "<b>bold</b> <i>italic</i> <u>under</u> H<sub>2</sub>O x<sup>2</sup><br>next line"
    "<p>A paragraph</p><ul><li>one</li><li>two</li></ul><ol><li>first</li></ol>"
    "<table border=\"1\"><tr><th>h</th><td>cell</td></tr></table><pre>code   kept\n  indented</pre>"
    "<span style=\"color: rgb(200, 100, 50)\">inline</span> "
    "<style>.own { color: rgb(1, 200, 3); font-weight: 700; }</style><span class=\"own\">own</span> "
    "<span class=\"plain\">plain</span> <em>em</em> <code>code</code> <blockquote>quote</blockquote>";

TEST(BankTextLayout, OrdinaryFormattingLooksAsAmongThePagesOwnElements) {
  const std::string option = "<b>A</b> x<sup>2</sup> <i>i</i> H<sub>2</sub>O <u>u</u><br><code>c</code>";
  PageShell page(PageOptions{.bank_sql = bank_of(formatted, formatted, option, formatted)});
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  open_review(page);

  // Each part's formatting, its inherited colour, font and size, and the page's reset of margins and
  // padding, as computed inside the text's tree.
  const std::string looks = std::string(bank_tree_readers) + R"JS(
    const look = (part) => {
      const s = (sel, prop) => getComputedStyle(deep(part, sel)).getPropertyValue(prop);
      return [s('b', 'font-weight'), s('i', 'font-style'), s('u', 'text-decoration-line'), s('sub', 'vertical-align'),
              s('sup', 'vertical-align'), s('p', 'margin-top'), s('ul', 'padding-left'), s('li', 'display'),
              s('pre', 'white-space'), s('th', 'font-weight'), s('span[style]', 'color'), s('.own', 'color'),
              s('.own', 'font-weight'), s('.plain', 'color'), s('.plain', 'font-family'), s('.plain', 'font-size'),
              s('blockquote', 'margin-left'), s('p', 'box-sizing')];
    };
    const chip = document.querySelector('#review-list .review-ans > .review-correct-ans');
    const c = (sel, prop) => getComputedStyle(deep(chip, sel)).getPropertyValue(prop);
    return { question: look(document.querySelector('#review-list .review-q')),
             option: [c('b', 'font-weight'), c('b', 'color'), c('sup', 'vertical-align'), c('i', 'font-style'),
                      c('sub', 'vertical-align'), c('u', 'text-decoration-line'), c('code', 'font-size')],
             explanation: look(document.querySelector('#review-list .review-expl')),
             exam: look(document.querySelectorAll('#stats-grid .stat-lbl')[2]) };
  )JS";
  const auto expected = [](const char* colour, const char* size) {
    return json{"700", "italic", "underline", "sub", "super", "0px", "0px", "list-item", "pre", "700",
                "rgb(200, 100, 50)", "rgb(1, 200, 3)", "700", colour, "\"Segoe UI\", system-ui, sans-serif", size,
                "0px", "border-box"};
  };
  EXPECT_EQ(page.js(looks), json({{"question", expected("rgb(230, 237, 243)", "14px")},
                                  {"option", {"700", "rgb(0, 200, 150)", "super", "italic", "sub", "underline", "13px"}},
                                  {"explanation", expected("rgb(139, 148, 158)", "13px")},
                                  {"exam", expected("rgb(139, 148, 158)", "12px")}}));

  // Pixel for pixel as the same nodes straight among the page's elements, where the texts stood before
  // they had trees: the review's first item, then the statistics cards.
  const std::string flatten = "for (const host of document.querySelectorAll('bank-text'))"
                              "  host.replaceWith(...host.shadowRoot.childNodes);"
                              "return document.querySelectorAll('bank-text').length;";
  page.js("document.querySelector('#review-list').scrollIntoView(); return null;");
  const Snapshot review = snapshot(page.shell);
  page.click("#btn-back-home");
  page.click(".nav-item[data-view=\"stats\"]");
  const Snapshot stats = snapshot(page.shell);
  EXPECT_EQ(page.js(flatten), 0);
  const Snapshot flat_stats = snapshot(page.shell);
  page.click(".nav-item[data-view=\"practice\"]");
  open_review(page);
  EXPECT_EQ(page.js(flatten), 0);
  page.js("document.querySelector('#review-list').scrollIntoView(); return null;");
  const Snapshot flat_review = snapshot(page.shell);
  EXPECT_EQ(differing_pixels(review, flat_review), 0u) << "review";
  EXPECT_EQ(differing_pixels(stats, flat_stats), 0u) << "statistics";
  expect_quiet_page(page.shell);
}

TEST(BankTextLayout, ContentWiderThanItsItemCanBeScrolledToAndTheWindowStaysPut) {
  // Each text ends in an element marked "end", placed after content far wider than any item.
  const std::string end = "<span class=\"end\">END</span>";
  const std::string long_line = std::string(400, 'W');
  std::string table = "<table><tr>";
  for (int k = 0; k < 60; ++k) table += "<td>column" + std::to_string(k) + "</td>";
  table += "<td>" + end + "</td></tr></table>";
  PageShell page(PageOptions{.bank_sql = bank_of("<pre>" + long_line + end + "</pre>",
                                                 "A table: " + table + "<nobr><img src=\"missing.png\" alt=\"wide\" width=\"3000\" height=\"20\">" +
                                                     end + "</nobr>",
                                                 std::string(300, 'Z') + end, "<pre>" + long_line + end + "</pre>")});
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();

  // For every marker in a part: whether it shows inside the part and is the element that a click at its
  // centre reaches, before and after the part is scrolled to it.
  const std::string reach = std::string(bank_tree_readers) + R"JS(
    const reachIn = (part) => deepAll(part, '.end').map((marker) => {
      const seen = () => {
        const p = part.getBoundingClientRect(), r = marker.getBoundingClientRect();
        // (Scrolled to its end, the content stands flush with the part's edge, to a fraction of a pixel.)
        const inside = r.width > 0 && r.left >= p.left && r.right <= p.right + 1;
        const hit = marker.getRootNode().elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
        return inside && hit === marker;
      };
      part.scrollLeft = 0;
      const before = seen();
      // Far enough that the marker's end clears the part's padding.
      part.scrollLeft = marker.getBoundingClientRect().right - part.getBoundingClientRect().right + 30;
      return [before, seen()];
    });
    const wide = (el) => el.scrollWidth > el.clientWidth;
    const parts = (sel) => [...document.querySelectorAll(sel)];
    return {
      cards: parts('#stats-grid .stat-lbl').flatMap(reachIn),
      review: parts('#review-list .review-q, #review-list .review-ans, #review-list .review-expl').flatMap(reachIn),
      window: [document.documentElement.scrollWidth <= innerWidth, wide(document.querySelector('.main-content')),
               wide(document.getElementById('screen-results')), wide(document.getElementById('review-list'))],
    };
  )JS";
  page.click(".nav-item[data-view=\"stats\"]");
  expect_subset(page.js(reach), R"({"cards": [[false, true]], "window": [true, false, false, false]})");
  page.click(".nav-item[data-view=\"practice\"]");
  open_review(page);
  // The table and the image in the question, the option in its chip, the line in the explanation.
  expect_subset(page.js(reach), R"({"review": [[false, true], [false, true], [false, true], [false, true]],
                                    "window": [true, false, false, false]})");
  expect_quiet_page(page.shell);
}

}  // namespace
