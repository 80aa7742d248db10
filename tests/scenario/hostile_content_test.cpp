// Question-bank texts that hold markup meant to run script, load remote resources or take the window
// elsewhere. The session screen and the subject list show them as plain text; the review and the
// statistics cards let the markup take effect, but no script of it runs, no request leaves the page's
// origin and the window stays on the program's page. Very long texts and very long papers keep the page
// responsive.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "scenario/bank_trees.hpp"
#include "scenario/scenario_shell.hpp"
#include "shell/page_origin.hpp"
#include "support/bank_fixture.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::bank_tree_readers;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;

// Each piece records in window.__ran if any script of it ever runs.
const std::vector<std::string> hostile = {
    R"~(<script>window.__ran.push('script')</script>)~",
    R"~(<img id="probe-onerror" src=x onerror="window.__ran.push('onerror')">)~",
    R"~(<svg onload="window.__ran.push('svg')"><circle r="1"></circle></svg>)~",
    R"~(<a id="js-link" href="javascript:window.__ran.push('javascript-link')">js</a>)~",
    R"~(<iframe src="https://example.invalid/frame"></iframe>)~",
    R"~(<iframe srcdoc="<script>parent.__ran.push('srcdoc')</script>"></iframe>)~",
    R"~(<img src="https://example.invalid/remote.png">)~",
    R"~(<style>@import url("https://example.invalid/remote.css"); .hostile-style-probe { color: rgb(1, 2, 3); }</style>)~"
    R"~(<span class="hostile-style-probe">styled</span>)~",
    R"~(<link rel="stylesheet" href="https://example.invalid/sheet.css">)~",
    R"~(<object data="https://example.invalid/object.bin"></object>)~",
    R"~(<video src="https://example.invalid/video.mp4"></video>)~",
    R"~(<a id="ext-link" href="https://example.invalid/elsewhere">go</a>)~",
    R"~(<form id="ext-form" action="https://example.invalid/post" method="post"><button id="ext-submit">send</button></form>)~",
    R"~(<meta http-equiv="refresh" content="0;url=https://example.invalid/refresh">)~",
};

// Every piece as an exam name (with a question, so it shows in the statistics), as a subject name, and in
// the questions of one paper: in the question text, each option and the explanation.
std::string hostile_bank() {
  std::string sql = std::string(vexlora::test::standard_schema_sql);
  sql += "INSERT INTO exams VALUES (1, 'JAMB');\n";
  sql += "INSERT INTO subjects VALUES (10, 'Physics', 1);\n";
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const std::string text = vexlora::test::sql_literal(hostile[i]);
    const std::string exam = std::to_string(100 + i);
    sql += "INSERT INTO exams VALUES (" + exam + ", " + text + ");\n";
    sql += "INSERT INTO subjects VALUES (" + std::to_string(20 + i) + ", " + text + ", 1);\n";
    sql += "INSERT INTO questions VALUES (" + std::to_string(1000 + i) + ", 'exam question', 'A', 'B', 'C', 'D', 'A', NULL, 99, 2020, " + exam + ");\n";
    sql += "INSERT INTO questions VALUES (" + std::to_string(i + 1) + ", 'Q " + std::to_string(i + 1) + " ' || " + text + ", " +
           text + ", 'B ' || " + text + ", 'C ' || " + text + ", 'D ' || " + text + ", 'A', 'Because ' || " + text +
           ", 10, 2020, 1);\n";
  }
  return sql;
}

// Every request that the view starts from now on, whatever its address.
struct RequestLog {
  WebKitWebView* view;
  gulong handler = 0;
  std::vector<std::string> uris;

  explicit RequestLog(WebKitWebView* v) : view(v) {
    handler = g_signal_connect(view, "resource-load-started",
                               G_CALLBACK(+[](WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request, gpointer self) {
                                 const char* uri = webkit_uri_request_get_uri(request);
                                 static_cast<RequestLog*>(self)->uris.push_back(uri ? uri : "");
                               }),
                               this);
  }
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;
  ~RequestLog() { g_signal_handler_disconnect(view, handler); }
};

guint toplevel_count() {
  GList* list = gtk_window_list_toplevels();
  const guint count = g_list_length(list);
  g_list_free(list);
  return count;
}

// Chooses the subject and the year on the home screen and starts the practice session.
bool start_practice(ScenarioShell& shell, int subject, int year) {
  const std::string s = std::to_string(subject);
  const std::string y = std::to_string(year);
  shell.js("const s = document.getElementById('subject-select'); s.value = '" + s +
           "'; s.dispatchEvent(new Event('change')); return null;");
  if (!shell.wait_until("return [...document.getElementById('year-select').options].some((o) => o.value === '" + y + "');"))
    return false;
  shell.js("const y = document.getElementById('year-select'); y.value = '" + y +
           "'; y.dispatchEvent(new Event('change')); document.getElementById('btn-start-practice').click(); return null;");
  return shell.wait_until("return document.getElementById('screen-cbt').classList.contains('active');");
}

// Ends the session from its last question and opens the review. A review of very long texts takes the
// web view a while to build and lay out, so the clicks run after the call returns and the waits allow for it.
bool finish_and_review(ScenarioShell& shell) {
  constexpr std::chrono::milliseconds layout_wait{90000};
  shell.js(R"JS(
    setTimeout(() => {
      document.getElementById('question-grid').lastElementChild.click();
      document.getElementById('btn-next').click();
    });
    return null;
  )JS");
  if (!shell.wait_until("return document.getElementById('screen-results').classList.contains('active');", layout_wait))
    return false;
  shell.js("setTimeout(() => document.getElementById('btn-review').click()); return null;");
  return shell.wait_until("return !document.getElementById('review-section').classList.contains('hidden');", layout_wait);
}

bool bridge_answers(ScenarioShell& shell) {
  return shell.settle("window.__VEXLORA_BRIDGE__.invoke('get_exams').then(() => 'answered')") ==
         json({{"status", "resolved"}, {"value", "answered"}});
}

TEST(HostileContent, ShowsAsTextOnTheSessionScreenAndRunsNothingWhereItIsMarkup) {
  ScenarioShell shell{ShellOptions{.bank_sql = hostile_bank(), .before_page_script = "window.__ran = [];"}};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  RequestLog requests(shell.view());
  const int scheme_before = shell.scheme_requests();
  const std::string start = webkit_web_view_get_uri(shell.view());
  const guint windows = toplevel_count();

  // Statistics: one card per exam, the hostile names as markup.
  const std::string cards = std::to_string(hostile.size() + 2);
  ASSERT_TRUE(shell.wait_until("return document.querySelectorAll('#stats-grid .stat-card').length === " + cards + ";"));
  EXPECT_EQ(shell.js(std::string(bank_tree_readers) + R"JS(
    const labels = document.querySelector('#stats-grid');
    const inLabels = (s) => [...labels.querySelectorAll('.stat-lbl')].flatMap((l) => deepAll(l, s)).length;
    return {
      images: inLabels('img'),
      frames: inLabels('iframe'),
      scripts: inLabels('script'),
      links: inLabels('a'),
      styled: getComputedStyle(deep(labels, '.hostile-style-probe')).color,
    };
  )JS"),
            json::parse(R"~({"images":2,"frames":2,"scripts":1,"links":2,"styled":"rgb(1, 2, 3)"})~"));

  // The subject list: plain text.
  const json subjects = shell.js(R"JS(
    const select = document.getElementById('subject-select');
    return { elements: select.querySelectorAll('*').length - select.options.length,
             texts: [...select.options].map((o) => o.textContent) };
  )JS");
  EXPECT_EQ(subjects["elements"], 0);
  for (const auto& text : hostile)
    EXPECT_NE(std::ranges::find(subjects["texts"], json(text)), subjects["texts"].end()) << text;

  // The session screen: every text exactly as stored, and no element made of it.
  ASSERT_TRUE(start_practice(shell, 10, 2020));
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const json shown = shell.js(R"JS(
      const ids = ['q-text', 'opt-a', 'opt-b', 'opt-c', 'opt-d'];
      return { texts: ids.map((id) => document.getElementById(id).textContent),
               elements: ids.map((id) => document.getElementById(id).childElementCount) };
    )JS");
    const std::string& h = hostile[i];
    EXPECT_EQ(shown["texts"], json({"Q " + std::to_string(i + 1) + " " + h, h, "B " + h, "C " + h, "D " + h})) << h;
    EXPECT_EQ(shown["elements"], json({0, 0, 0, 0, 0})) << h;
    shell.js("document.getElementById('btn-next').click(); return null;");
    if (i + 1 < hostile.size()) {
      ASSERT_TRUE(shell.wait_until("return document.getElementById('q-number').textContent === 'Q" + std::to_string(i + 2) + "';"));
    }
  }

  // The review: markup in the question texts and the explanations takes effect.
  ASSERT_TRUE(shell.wait_until("return document.getElementById('screen-results').classList.contains('active');"));
  shell.js("document.getElementById('btn-review').click(); return null;");
  ASSERT_TRUE(shell.wait_until("return !document.getElementById('review-section').classList.contains('hidden');"));
  EXPECT_EQ(shell.js(std::string(bank_tree_readers) + R"JS(
    const list = document.getElementById('review-list');
    const inParts = (part, s) => [...list.querySelectorAll(part)].flatMap((p) => deepAll(p, s)).length;
    return { items: list.querySelectorAll('.review-item').length,
             questionImages: inParts('.review-q', 'img'),
             explanationFrames: inParts('.review-expl', 'iframe'),
             forms: deepAll(list, 'form').length };
  )JS"),
            json({{"items", hostile.size()}, {"questionImages", 2}, {"explanationFrames", 2}, {"forms", 2}}));

  // Links and a form that would run script or leave the page.
  shell.js(std::string(bank_tree_readers) + R"JS(
    const list = document.getElementById('review-list');
    deep(list, '#js-link').click();
    deep(list, '#ext-link').click();
    deep(list, '#ext-submit').click();
    return null;
  )JS");
  shell.pump_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(shell.wait_until("return document.readyState === 'complete';"));

  EXPECT_EQ(webkit_web_view_get_uri(shell.view()), start);
  EXPECT_EQ(toplevel_count(), windows);
  EXPECT_EQ(shell.js("return window.__ran;"), json::array()) << "script from the bank ran";
  EXPECT_EQ(shell.js("return document.getElementById('screen-results').classList.contains('active');"), true);
  EXPECT_TRUE(bridge_answers(shell));
  EXPECT_FALSE(shell.stopped());

  // Every request stayed on the program's own origin, and each of them went to its scheme.
  for (const auto& uri : requests.uris)
    EXPECT_TRUE(vexlora::shell::is_app_url(uri)) << "a request left the page's origin: " << uri;
  EXPECT_EQ(static_cast<int>(requests.uris.size()), shell.scheme_requests() - scheme_before);

  // The policy refused the rest, and said so.
  const auto violations = shell.csp_violations();
  // WebKit names the directive that refused (script-src-attr for a handler attribute, style-src-elem for a
  // style sheet) and shows only the origin of a refused frame or object.
  struct Refusal {
    std::string directive;
    std::string blocked;
  };
  const std::vector<Refusal> expected = {
      {"script-src", "inline"},
      {"img-src", "https://example.invalid/remote.png"},
      {"frame-src", "https://example.invalid"},
      {"style-src", "https://example.invalid/remote.css"},
      {"style-src", "https://example.invalid/sheet.css"},
      {"object-src", "https://example.invalid"},
      {"media-src", "https://example.invalid/video.mp4"},
  };
  for (const Refusal& r : expected) {
    const bool seen = std::ranges::any_of(violations, [&](const std::string& v) {
      return v.starts_with(r.directive) && v.ends_with(" " + r.blocked);
    });
    EXPECT_TRUE(seen) << r.directive << " did not refuse " << r.blocked << "; violations: " << testing::PrintToString(violations);
  }
}

std::string big_paper_bank(int questions) {
  return std::string(vexlora::test::standard_schema_sql) + R"sql(
INSERT INTO exams VALUES (1, 'JAMB');
INSERT INTO subjects VALUES (10, 'Physics', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )sql" +
         std::to_string(questions) + R"sql()
INSERT INTO questions SELECT i, 'Question ' || i || ' <b>bold</b>', 'A' || i, 'B' || i, 'C' || i, 'D' || i,
  'A', 'Explained ' || i, 10, 2020, 1 FROM n;
)sql";
}

TEST(HostileContent, APaperOfTwoThousandQuestionsKeepsThePageResponsive) {
  // The countdown is held, so that its first display can be read however long the set-up took.
  ScenarioShell shell{ShellOptions{.bank_sql = big_paper_bank(2000), .before_page_script = "window.setInterval = () => 0;"}};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  ASSERT_TRUE(shell.wait_until("return document.querySelectorAll('#stats-grid .stat-card').length === 2;"));
  ASSERT_TRUE(start_practice(shell, 10, 2020));
  EXPECT_EQ(shell.js(R"JS(
    return [document.getElementById('cbt-progress').textContent,
            document.getElementById('question-grid').children.length,
            document.getElementById('cbt-timer').textContent];
  )JS"),
            json::parse(R"(["Question 1 of 2000",2000,"3000:00"])"));

  // Answer every other question, then finish from the last one.
  shell.js(R"JS(
    const dots = document.getElementById('question-grid').children;
    for (let k = 0; k < dots.length; k += 2) {
      dots[k].click();
      document.querySelector('.option-btn[data-opt="A"]').click();
    }
    return null;
  )JS");
  EXPECT_TRUE(bridge_answers(shell));
  ASSERT_TRUE(finish_and_review(shell));
  EXPECT_EQ(shell.js(std::string(bank_tree_readers) + R"JS(
    return [document.getElementById('score-fraction').textContent,
            document.getElementById('review-list').children.length,
            [...document.querySelectorAll('#review-list .review-q')].flatMap((q) => deepAll(q, 'b')).length];
  )JS"),
            json::parse(R"(["1000/2000",2000,2000])"));
  EXPECT_TRUE(bridge_answers(shell));

  // A mock exam draws its 40 from the same 2,000.
  shell.js("document.getElementById('btn-back-home').click(); document.querySelector('.mock-card[data-exam=\"JAMB\"] button').click(); return null;");
  ASSERT_TRUE(shell.wait_until("return document.getElementById('screen-cbt').classList.contains('active');"));
  EXPECT_EQ(shell.js("return document.getElementById('cbt-progress').textContent;"), "Question 1 of 40");
  EXPECT_FALSE(shell.stopped());
}

TEST(HostileContent, TextsOfAMegabyteKeepThePageResponsive) {
  // 1 MiB in each text of three questions and in an exam name, with markup all through it.
  const std::string mib = "1048576";
  const std::string big = "substr(replace(hex(zeroblob(" + mib + ")), '00', '<i>x</i> '), 1, " + mib + ")";
  const std::string sql = std::string(vexlora::test::standard_schema_sql) +
                          "INSERT INTO exams VALUES (1, 'JAMB'), (2, " + big + ");\n"
                          "INSERT INTO subjects VALUES (10, 'Physics', 1);\n"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3)\n"
                          "INSERT INTO questions SELECT i, " + big + ", " + big + ", " + big + ", " + big + ", " + big +
                          ", 'A', " + big + ", 10, 2020, 1 FROM n;\n"
                          "INSERT INTO questions VALUES (4, 'Q', 'A', 'B', 'C', 'D', 'A', NULL, 11, 2020, 2);\n";
  ScenarioShell shell{ShellOptions{.bank_sql = sql}};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  ASSERT_TRUE(shell.wait_until("return document.querySelectorAll('#stats-grid .stat-card').length === 3;"));
  EXPECT_GT(shell.js(std::string(bank_tree_readers) + "return shownText(document.querySelector('#stats-grid')).length;")
                .get<long>(),
            100000);

  ASSERT_TRUE(start_practice(shell, 10, 2020));
  EXPECT_EQ(shell.js(R"JS(
    const ids = ['q-text', 'opt-a', 'opt-b', 'opt-c', 'opt-d'];
    return ids.map((id) => document.getElementById(id).textContent.length);
  )JS"),
            json::parse("[1048576,1048576,1048576,1048576,1048576]"));
  EXPECT_TRUE(bridge_answers(shell));

  ASSERT_TRUE(finish_and_review(shell));
  EXPECT_EQ(shell.js("return document.querySelectorAll('#review-list .review-item').length;"), 3);
  EXPECT_GT(shell.js(std::string(bank_tree_readers) + "return deepAll(document.getElementById('review-list'), 'i').length;")
                .get<long>(),
            100000);
  EXPECT_TRUE(bridge_answers(shell));
  EXPECT_FALSE(shell.stopped());
}

}  // namespace
