// The home screen in the real web view: start-up, exam, subject and year choices, the start button, the
// statistics, navigation, the two start actions, and commands that fail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/page_fixture.hpp"
#include "shell/gtk/navigation_policy.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::BoxAnswer;
using namespace vexlora::scenario::page;

const json jamb_subjects = json::parse(R"([["", "— Select a Subject —"], ["10", "Biology"], ["12", "Chemistry"],
                                           ["11", "Mathematics"]])");
const json waec_subjects = json::parse(R"([["", "— Select a Subject —"], ["20", "English Language"],
                                           ["21", "Literature"]])");
const json no_years = json::parse(R"([["", "— Select Subject First —"]])");
const json mathematics_years = json::parse(R"([["", "— Select a Year —"], ["2200", "2200"], ["2100", "2100"],
                                               ["2040", "2040"], ["2008", "2008"], ["2004", "2004"],
                                               ["2003", "2003"], ["2001", "2001"]])");

std::vector<std::string> names(const std::vector<LoggedCall>& calls) {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(call.name);
  return out;
}

// How the page's locale writes an integer (the statistics use the web view's default locale).
std::string grouped(PageShell& page, int value) {
  return page.js("return (" + std::to_string(value) + ").toLocaleString();").get<std::string>();
}

TEST(PageHome, StartsOnThePracticeViewThenFillsTheSubjectsAndOnlyThenTheStatistics) {
  PageShell page{{.holding = {"get_subjects", "db_stats"}, .wait_for_boot = false}};
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();

  // As loaded, with the start-up's first call still unanswered.
  expect_subset(page.home(), R"({
    "screens": ["screen-home"], "views": ["view-practice"], "nav": ["practice"], "tiles": ["JAMB"],
    "subjects": [["", "— Select Exam First —"]], "years": [["", "— Select Subject First —"]],
    "start": "disabled", "stats": []})");
  EXPECT_EQ(page.style("#screen-home", "display"), "flex");
  EXPECT_EQ(page.style("#view-practice", "display"), "block");
  for (const char* hidden : {"#screen-cbt", "#screen-results", "#view-mock", "#view-stats", "#review-section"})
    EXPECT_EQ(page.style(hidden, "display"), "none") << hidden;
  EXPECT_EQ(page.text("#cbt-timer"), "30:00");
  EXPECT_EQ(page.classes("#cbt-timer"), "cbt-timer");
  EXPECT_EQ(page.text("#btn-review"), "Review Answers");
  ASSERT_EQ(gate().calls.size(), 1u);
  EXPECT_EQ(gate().calls[0].name, "get_subjects");
  EXPECT_EQ(gate().calls[0].args, json({{"examName", "JAMB"}}));

  // The subjects arrive; only now are the statistics asked for.
  page.release_held();
  expect_subset(page.home(), {{"subjects", jamb_subjects}, {"years", no_years}, {"start", "disabled"},
                              {"stats", json::array()}});
  EXPECT_EQ(names(gate().calls), (std::vector<std::string>{"get_subjects", "db_stats"}));

  // The statistics view opened before the figures arrive is empty and fills when they come.
  page.click(".nav-item[data-view=\"stats\"]");
  expect_subset(page.home(), R"({"views": ["view-stats"], "nav": ["stats"], "stats": []})");
  page.release_held();
  const json stats = json::array({json::array({grouped(page, 1375), "Total Questions"}),
                                   json::array({grouped(page, 1003), "WAEC"}), json::array({"365", "JAMB"}),
                                   json::array({"5", "POSTUTME"}), json::array({"2", "GCE"})});
  expect_subset(page.home(), {{"stats", stats}});

  // An exam choice marks its tile at once; the lists follow the answer.
  gate().holding = {"get_subjects"};
  page.click(".nav-item[data-view=\"practice\"]");
  page.click(".exam-tile[data-exam=\"WAEC\"]");
  page.drain();
  expect_subset(page.home(), {{"tiles", {"WAEC"}}, {"subjects", jamb_subjects}});
  page.release_held();
  expect_subset(page.home(), {{"tiles", {"WAEC"}}, {"subjects", waec_subjects}, {"years", no_years}});
  EXPECT_EQ(calls_named("db_stats").size(), 1u);
  expect_quiet_page(page.shell);
}

TEST(PageHome, StatisticFiguresAreGroupedInTheWebViewsLanguage) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  struct Case {
    const char* language;
    const char* total;
    const char* waec;
  };
  for (const Case& c : {Case{"en-US", "1,375", "1,003"}, Case{"de-DE", "1.375", "1.003"}}) {
    const char* languages[] = {c.language, nullptr};
    webkit_web_context_set_preferred_languages(page.shell.app().web_context.get(), languages);
    // A page takes its language when it starts.
    page.js("window.beforeReload = true;");
    vexlora::shell::gtk::allow_navigation(page.shell.app(), webkit_web_view_get_uri(page.shell.view()));
    webkit_web_view_reload(page.shell.view());
    ASSERT_TRUE(page.shell.wait_until("return !window.beforeReload && window.__page !== undefined"
                                      "  && document.querySelectorAll('#stats-grid .stat-card').length === 5;"))
        << c.language;
    EXPECT_EQ(page.js("return navigator.language;"), c.language);
    expect_subset(page.home(), {{"stats", json::array({json::array({c.total, "Total Questions"}),
                                                       json::array({c.waec, "WAEC"}), json::array({"365", "JAMB"}),
                                                       json::array({"5", "POSTUTME"}), json::array({"2", "GCE"})})}});
  }
}

TEST(PageHome, ChoicesOfExamSubjectAndYearDriveTheListsAndTheStartButton) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  expect_subset(page.home(), {{"tiles", {"JAMB"}}, {"subjects", jamb_subjects}, {"years", no_years},
                              {"start", "disabled"}});
  gate().calls.clear();

  // A subject: its years, newest first, and no year yet.
  page.choose("#subject-select", "11");
  page.drain();
  expect_subset(page.home(), {{"subject", "11"}, {"years", mathematics_years}, {"year", ""}, {"start", "disabled"}});
  ASSERT_EQ(gate().calls.size(), 1u);
  EXPECT_EQ(gate().calls[0].name, "get_years");
  EXPECT_EQ(gate().calls[0].args.dump(), R"({"subjectId":11})");

  // Years call no command: a year enables, the placeholder disables, another year enables again.
  struct YearCase {
    const char* value;
    const char* start;
  };
  for (const YearCase& c : {YearCase{"2004", "enabled"}, YearCase{"", "disabled"}, YearCase{"2040", "enabled"}}) {
    page.choose("#year-select", c.value);
    page.drain();
    expect_subset(page.home(), {{"year", c.value}, {"start", c.start}});
  }
  EXPECT_EQ(gate().calls.size(), 1u);

  // Another subject forgets the year.
  page.choose("#subject-select", "10");
  page.drain();
  expect_subset(page.home(), R"({"subject": "10", "start": "disabled",
                                 "years": [["", "— Select a Year —"], ["2020", "2020"], ["2018", "2018"]]})");
  page.choose("#year-select", "2018");
  expect_subset(page.home(), R"({"start": "enabled"})");

  // The subject placeholder again clears subject and year without asking the bank.
  const auto asked = gate().calls.size();
  page.choose("#subject-select", "");
  page.drain();
  expect_subset(page.home(), {{"subject", ""}, {"years", no_years}, {"year", ""}, {"start", "disabled"}});
  EXPECT_EQ(gate().calls.size(), asked);

  // A disabled start button sends nothing.
  page.click("#btn-start-practice");
  page.drain();
  EXPECT_EQ(gate().calls.size(), asked);
  expect_subset(page.home(), R"({"screens": ["screen-home"]})");

  // A subject without any year above 0 offers only the year placeholder.
  page.choose("#subject-select", "12");
  page.drain();
  expect_subset(page.home(), R"({"subject": "12", "years": [["", "— Select a Year —"]], "start": "disabled"})");

  // The marked tile clicked again fetches its subjects again and clears the choices.
  page.choose("#subject-select", "11");
  page.drain();
  page.choose("#year-select", "2004");
  expect_subset(page.home(), R"({"start": "enabled"})");
  page.click(".exam-tile[data-exam=\"JAMB\"]");
  page.drain();
  expect_subset(page.home(), {{"tiles", {"JAMB"}}, {"subjects", jamb_subjects}, {"subject", ""},
                              {"years", no_years}, {"start", "disabled"}});
  EXPECT_EQ(calls_named("get_subjects").size(), 1u);

  // Another exam: its own subjects.
  page.click(".exam-tile[data-exam=\"WAEC\"]");
  page.drain();
  expect_subset(page.home(), {{"tiles", {"WAEC"}}, {"subjects", waec_subjects}, {"years", no_years},
                              {"start", "disabled"}});
  EXPECT_EQ(calls_named("get_subjects").back().args, json({{"examName", "WAEC"}}));
  expect_quiet_page(page.shell);
}

TEST(PageHome, TheSidebarShowsOneViewAtATimeWithoutReloadingTheStatistics) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  for (const std::string view : {"mock", "stats", "practice", "stats", "stats", "mock"}) {
    page.click(".nav-item[data-view=\"" + view + "\"]");
    expect_subset(page.home(), {{"screens", {"screen-home"}}, {"views", {"view-" + view}}, {"nav", {view}}});
    EXPECT_EQ(page.style("#view-" + view, "display"), "block") << view;
  }
  page.drain();
  EXPECT_EQ(calls_named("db_stats").size(), 1u);
  EXPECT_EQ(page.home()["stats"].size(), 5u);
}

TEST(PageHome, PracticeAndMockStartsSendTheirChoicesAndTitleTheSession) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();

  // Four tiles and three mock cards: there is no mock for GCE.
  EXPECT_EQ(page.js("return [...document.querySelectorAll('.exam-tile')].map((t) => t.dataset.exam);"),
            json({"JAMB", "WAEC", "POSTUTME", "GCE"}));
  EXPECT_EQ(page.js("return [...document.querySelectorAll('.mock-card')].map((c) => c.dataset.exam);"),
            json({"JAMB", "WAEC", "POSTUTME"}));

  page.start_practice("JAMB", 11, 2004);
  expect_subset(page.session(), R"({"screens": ["screen-cbt"], "title": "Mathematics — 2004",
                                    "progress": "Question 1 of 4"})");
  EXPECT_EQ(calls_named("get_questions").back().args.dump(), R"({"examYear":2004,"subjectId":11})");
  page.finish();
  page.click("#btn-back-home");

  // GCE is an exam like the others for practice.
  page.start_practice("GCE", 40, 2016);
  expect_subset(page.session(), R"({"screens": ["screen-cbt"], "title": "Economics — 2016",
                                    "progress": "Question 1 of 2", "question": "Demand falls when price"})");
  page.finish();
  page.click("#btn-back-home");

  // A mock is titled with the exam's code, not the card's heading, and leaves the practice choices alone.
  page.start_mock("POSTUTME");
  expect_subset(page.session(), R"({"screens": ["screen-cbt"], "title": "POSTUTME Mock Exam",
                                    "progress": "Question 1 of 5"})");
  EXPECT_EQ(calls_named("get_random_questions").back().args.dump(), R"({"count":40,"examName":"POSTUTME"})");
  page.finish();
  page.click("#btn-back-home");
  expect_subset(page.home(), R"({"views": ["view-practice"], "tiles": ["GCE"], "subject": "40", "year": "2016",
                                 "start": "enabled"})");

  page.start_mock("JAMB");
  expect_subset(page.session(), R"({"title": "JAMB Mock Exam", "progress": "Question 1 of 40"})");
  expect_quiet_page(page.shell);
}

TEST(PageHome, AThinBankGivesEmptyListsAndOnlyTheTotalCard) {
  PageShell page{{.bank_sql = thin_bank_sql()}};
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  expect_subset(page.home(), R"({"stats": [["4", "Total Questions"]],
                                 "subjects": [["", "— Select a Subject —"], ["10", "Chemistry"]]})");

  page.choose("#subject-select", "10");
  page.drain();
  expect_subset(page.home(), R"({"years": [["", "— Select a Year —"]], "start": "disabled"})");

  // An exam without subjects.
  page.click(".exam-tile[data-exam=\"WAEC\"]");
  page.drain();
  expect_subset(page.home(), R"({"tiles": ["WAEC"], "subjects": [["", "— Select a Subject —"]],
                                 "years": [["", "— Select Subject First —"]], "start": "disabled"})");
  expect_quiet_page(page.shell);
}

TEST(PageHome, AFailedCommandEndsItsActionAndLeavesTheScreenAsItWas) {
  PageShell page{{.failing = {"db_stats"}}};
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  expect_subset(page.home(), {{"subjects", jamb_subjects}, {"stats", json::array()}});

  page.choose_paper("JAMB", 11, 2004);
  expect_subset(page.home(), R"({"start": "enabled"})");

  // Years fail: the new subject is kept and the year cleared, but the year list and the button stay, so
  // the button now sends no year; the command refuses that and nothing happens.
  gate().failing = {"get_years"};
  page.choose("#subject-select", "10");
  page.drain();
  expect_subset(page.home(), {{"subject", "10"}, {"years", mathematics_years}, {"year", "2004"}, {"start", "enabled"}});
  page.click("#btn-start-practice");
  page.drain();
  EXPECT_EQ(calls_named("get_questions").back().args.dump(), R"({"examYear":null,"subjectId":10})");
  expect_subset(page.home(), R"({"screens": ["screen-home"], "views": ["view-practice"]})");

  // Subjects fail: the tile is marked and the choices cleared; the lists and the button stay.
  gate().failing = {"get_subjects"};
  page.click(".exam-tile[data-exam=\"WAEC\"]");
  page.drain();
  expect_subset(page.home(), {{"tiles", {"WAEC"}}, {"subjects", jamb_subjects}, {"subject", "10"},
                              {"years", mathematics_years}, {"start", "enabled"}});
  page.click("#btn-start-practice");
  page.drain();
  EXPECT_EQ(calls_named("get_questions").back().args.dump(), R"({"examYear":null,"subjectId":null})");
  expect_subset(page.home(), R"({"screens": ["screen-home"]})");

  // The question lists fail: neither start leaves the home screen.
  gate().failing = {"get_questions", "get_random_questions"};
  page.choose_paper("JAMB", 11, 2004);
  page.click("#btn-start-practice");
  page.drain();
  expect_subset(page.home(), R"({"screens": ["screen-home"], "views": ["view-practice"], "start": "enabled"})");
  page.start_mock("JAMB");
  expect_subset(page.home(), R"({"screens": ["screen-home"], "views": ["view-mock"]})");
  EXPECT_EQ(calls_named("get_random_questions").size(), 1u);

  EXPECT_TRUE(page.shell.open_boxes().empty());
  EXPECT_EQ(calls_named("db_stats").size(), 1u);
  expect_quiet_page(page.shell);
}

TEST(PageHome, ABankWithoutASubjectsTableStopsTheStartUpQuietly) {
  PageShell page{{.bank_sql = no_subjects_bank_sql()}};
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  ASSERT_EQ(page.shell.settle("window.__VEXLORA_BRIDGE__.invoke('get_subjects', { examName: 'JAMB' })"),
            json({{"status", "rejected"}, {"reason", "no such table: subjects"}}));

  expect_subset(page.home(), R"({"screens": ["screen-home"], "tiles": ["JAMB"],
                                 "subjects": [["", "— Select Exam First —"]],
                                 "years": [["", "— Select Subject First —"]], "start": "disabled", "stats": []})");
  // The statistics would load from this bank, but the start-up ended at the failed subjects.
  EXPECT_EQ(names(gate().calls), (std::vector<std::string>{"get_subjects", "get_subjects"}));

  page.click(".exam-tile[data-exam=\"WAEC\"]");
  page.drain();
  expect_subset(page.home(), R"({"tiles": ["WAEC"], "subjects": [["", "— Select Exam First —"]]})");
  page.click(".nav-item[data-view=\"stats\"]");
  expect_subset(page.home(), R"({"views": ["view-stats"], "stats": []})");
  EXPECT_TRUE(page.shell.open_boxes().empty());
  expect_quiet_page(page.shell);
}

}  // namespace
