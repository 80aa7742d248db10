// The timed test session in the real web view: budgets, the question display, answering and moving,
// submitting, and the countdown, which a fake page clock drives one second at a time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/page_fixture.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::BoxAnswer;
using vexlora::scenario::BoxStyle;
using namespace vexlora::scenario::page;

// Returns a copy without the screens key, so facts read under one screen can be compared with
// facts read later under another. The argument is taken by value, so the caller's object keeps the
// key.
json without_screens(json facts) {
  facts.erase("screens");
  return facts;
}

// With a bank in which the JAMB mock finds no questions, starting that mock only raises an alert.
// The earlier session, results and countdown stay as they were.
TEST(PageSession, AnEmptyQuestionListOnlyShowsNoQuestionsFound) {
  PageShell page{{.bank_sql = thin_bank_sql()}};
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();

  // A first session leaves its traces on the session and results screens.
  page.start_practice("GCE", 40, 2016);
  // Q1 is left open and Q2 is answered A, which leaves Q2 on show.
  page.answer(".A");
  // Five ticks from a 03:00 budget leave 02:55.
  page.tick(5);
  const json session_before = without_screens(page.session());
  expect_subset(session_before, R"({"number": "Q2", "timer": "02:55", "answered": [2]})");
  page.finish();
  const json results_before = without_screens(page.results());
  page.click("#btn-back-home");

  page.start_mock("JAMB");
  ASSERT_TRUE(page.shell.wait_for_boxes(1));
  auto boxes = page.shell.open_boxes();
  // Exactly one box: the failed mock opens no confirm and no second alert.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style, BoxStyle::alert);
  EXPECT_EQ(boxes[0].text, "No questions found.");
  // The request asked for 40 JAMB questions, although the bank returns none.
  EXPECT_EQ(calls_named("get_random_questions").back().args.dump(), R"({"count":40,"examName":"JAMB"})");

  expect_subset(page.home(), R"({"screens": ["screen-home"], "views": ["view-mock"], "nav": ["mock"]})");
  // Unchanged session and results facts show that the failed start wrote nothing into either
  // screen.
  EXPECT_EQ(without_screens(page.session()), session_before);
  EXPECT_EQ(without_screens(page.results()), results_before);
  // No countdown is left running by the failed start.
  EXPECT_EQ(page.countdowns(), json::array());
  // Dismissing the alert keeps the home mock view.
  EXPECT_TRUE(page.shell.answer_box(BoxAnswer::ok));
  expect_subset(page.home(), R"({"screens": ["screen-home"], "views": ["view-mock"]})");
  expect_quiet_page(page.shell);
}

// Practice papers get 90 seconds per question: 1 gives 01:30, 3 gives 04:30, and 100 gives 150:00,
// because minutes are not capped at two digits. Mocks get 30:00 whatever their size. A budget of
// five minutes or less carries the warning class from the start.
TEST(PageSession, TheBudgetFollowsThePaperAndShowsInFullUntilTheFirstTick) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  struct Case {
    const char* mock_exam;  // null for a practice paper of Mathematics `year`
    int year;
    const char* progress;
    const char* timer;
    const char* timer_class;
    const char* after_one_second;
  };
  const std::vector<Case> cases = {
      {nullptr, 2001, "Question 1 of 1", "01:30", "cbt-timer warning", "01:29"},
      {nullptr, 2003, "Question 1 of 3", "04:30", "cbt-timer warning", "04:29"},
      {nullptr, 2004, "Question 1 of 4", "06:00", "cbt-timer", "05:59"},
      {nullptr, 2100, "Question 1 of 100", "150:00", "cbt-timer", "149:59"},
      {"JAMB", 0, "Question 1 of 40", "30:00", "cbt-timer", "29:59"},
      {"POSTUTME", 0, "Question 1 of 5", "30:00", "cbt-timer", "29:59"},
  };
  for (const Case& c : cases) {
    // Traced by mock name, or by year for practice papers.
    SCOPED_TRACE(c.mock_exam ? c.mock_exam : std::to_string(c.year));
    if (c.mock_exam)
      page.start_mock(c.mock_exam);
    else
      page.start_practice("JAMB", 11, c.year);
    expect_subset(page.session(), {{"screens", {"screen-cbt"}},
                                   {"progress", c.progress},
                                   {"timer", c.timer},
                                   {"timer_class", c.timer_class},
                                   {"number", "Q1"},
                                   {"current", {1}}});
    // One repeating one-second countdown.
    EXPECT_EQ(page.countdowns(), json({1000}));
    // The first tick takes one second off, so the full budget was on screen before it.
    page.tick();
    EXPECT_EQ(page.text("#cbt-timer"), c.after_one_second);
    // Finishing stops the countdown.
    page.finish();
    EXPECT_EQ(page.countdowns(), json::array());
    // Each case returns home before the next one starts.
    page.click("#btn-back-home");
  }

  // The only question of a one-question paper is both the first and the last.
  page.start_practice("JAMB", 11, 2001);
  // The first and last question of a one-question paper: Previous is disabled, and Next reads
  // Finish.
  expect_subset(page.session(), R"({"dots": ["1"], "prev": "disabled", "next": "Finish"})");
}

// Question and option texts are set as text. Markup and ampersands show literally, no child
// elements are created, and pre-wrap keeps Q2's line breaks and spaces.
TEST(PageSession, QuestionTextsShowAsPlainTextWithTheirLineBreaks) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  page.start_practice("JAMB", 10, 2020);
  expect_subset(page.session(), R"({
    "title": "Biology — 2020", "number": "Q1", "progress": "Question 1 of 4",
    "question": "What is x<sup>2</sup> when x = 3?", "options": ["6", "9", "<b>12</b>", "3 & 4"],
    "dots": ["1", "2", "3", "4"], "current": [1], "answered": [], "selected": [],
    "prev": "disabled", "next": "Next →"})");
  // Zero child elements in the question and all four options, so <b>12</b> stayed text rather than
  // becoming a bold element.
  EXPECT_EQ(page.js("return ['#q-text', '#opt-a', '#opt-b', '#opt-c', '#opt-d']"
                    "  .map((s) => document.querySelector(s).childElementCount);"),
            json({0, 0, 0, 0, 0}));

  // Q2 holds newlines and a run of spaces.
  page.click(".q-dot:nth-child(2)");
  expect_subset(page.session(), R"({"number": "Q2", "question": "Read the lines:\nfirst line\n    indented   line"})");
  // Without pre-wrap, the newlines and runs of spaces would collapse onto one line.
  EXPECT_EQ(page.style("#q-text", "white-space"), "pre-wrap");
  // Three lines on screen.
  EXPECT_EQ(page.js("const el = document.getElementById('q-text');"
                    "return Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight));"),
            3);
  expect_quiet_page(page.shell);
}

// Each click is followed by a read of the session, and only the keys each step lists are checked.
TEST(PageSession, AnsweringMarksTheGridAndMovingShowsEachChoice) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  page.start_practice("JAMB", 10, 2020);

  struct Step {
    const char* click;
    const char* expected;
  };
  // Notable steps: Previous on Q1 stays on Q1, and Next from Q3 lands on the already answered Q4
  // with D still selected and Next reading Finish.
  const std::vector<Step> steps = {
      {".option-btn[data-opt=\"C\"]", R"({"number": "Q1", "selected": ["C"], "answered": [1], "current": [1]})"},
      // A changed choice moves the mark; the question stays answered.
      {".option-btn[data-opt=\"B\"]", R"({"number": "Q1", "selected": ["B"], "answered": [1], "current": [1]})"},
      {"#btn-next", R"({"number": "Q2", "progress": "Question 2 of 4", "selected": [], "answered": [1],
                       "current": [2], "prev": "enabled", "next": "Next →", "options": ["one", "two", "three", "four"]})"},
      {"#btn-prev", R"({"number": "Q1", "progress": "Question 1 of 4", "selected": ["B"], "current": [1],
                       "prev": "disabled"})"},
      {"#btn-prev", R"({"number": "Q1", "selected": ["B"], "current": [1]})"},
      {".q-dot:nth-child(4)", R"({"number": "Q4", "progress": "Question 4 of 4", "selected": [], "current": [4],
                                 "prev": "enabled", "next": "Finish", "question": "Pick the last option"})"},
      {".option-btn[data-opt=\"D\"]", R"({"selected": ["D"], "answered": [1, 4], "current": [4]})"},
      // The question on show, drawn again.
      {".q-dot:nth-child(4)", R"({"number": "Q4", "selected": ["D"], "answered": [1, 4], "current": [4]})"},
      {".q-dot:nth-child(3)", R"({"number": "Q3", "selected": [], "current": [3], "next": "Next →"})"},
      {"#btn-next", R"({"number": "Q4", "selected": ["D"], "next": "Finish"})"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.click);
    page.click(step.click);
    expect_subset(page.session(), step.expected);
  }

  // Two of four answered, the changed one counted once.
  page.click("#btn-submit-exam");
  // B on Q1 and D on Q4 leave Q2 and Q3 open.
  ASSERT_TRUE(page.shell.wait_for_boxes(1));
  EXPECT_EQ(page.shell.open_boxes()[0].text, "You have 2 unanswered question(s). Submit anyway?");
  // Cancel keeps the session going; the drain lets anything the answer set off run before the test
  // goes on.
  ASSERT_TRUE(page.shell.answer_box(BoxAnswer::cancel));
  page.drain();

  // "Finish" on the last question ends the session without asking, with the latest choices scored.
  page.click("#btn-next");
  // No confirm box opens, even though two questions are still unanswered.
  page.drain();
  EXPECT_TRUE(page.shell.open_boxes().empty());
  // B on Q1 and D on Q4 are both right, so the score is 2/4.
  expect_subset(page.results(), R"({"screens": ["screen-results"], "fraction": "2/4", "percent": "50%"})");
  expect_quiet_page(page.shell);
}

// The confirm box counts the unanswered questions. Cancelling it and closing it both leave the
// session and its countdown running; only OK submits.
TEST(PageSession, SubmitAsksAboutOpenQuestionsAndGoesOnOnlyForYes) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  page.start_practice("JAMB", 11, 2003);
  // Only Q1 is answered. The next line moves to Q2, so the session's position can be checked after
  // each refusal.
  page.answer("A..");
  page.click(".q-dot:nth-child(2)");

  for (BoxAnswer answer : {BoxAnswer::cancel, BoxAnswer::close}) {
    page.click("#btn-submit-exam");
    ASSERT_TRUE(page.shell.wait_for_boxes(1));
    auto boxes = page.shell.open_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, BoxStyle::confirm);
    EXPECT_EQ(boxes[0].text, "You have 2 unanswered question(s). Submit anyway?");
    // Read before answering the box, so the next checks can show that the refusal neither reset
    // nor stopped the countdown.
    const std::string timer = page.text("#cbt-timer");
    ASSERT_TRUE(page.shell.answer_box(answer));
    page.drain();
    // The session goes on as it was, and so does its countdown.
    expect_subset(page.session(), R"({"screens": ["screen-cbt"], "number": "Q2", "answered": [1], "current": [2]})");
    EXPECT_EQ(page.text("#cbt-timer"), timer);
    page.tick();
    EXPECT_NE(page.text("#cbt-timer"), timer);
  }

  // Q2 answered B; Q3 is still open, so one question is unanswered.
  page.answer(".B.");
  page.click("#btn-submit-exam");
  ASSERT_TRUE(page.shell.wait_for_boxes(1));
  EXPECT_EQ(page.shell.open_boxes()[0].text, "You have 1 unanswered question(s). Submit anyway?");
  ASSERT_TRUE(page.shell.answer_box(BoxAnswer::ok));
  page.drain();
  // Q1 A and Q2 B count, so the score is 2 of 3, shown rounded as 67%.
  expect_subset(page.results(), R"({"screens": ["screen-results"], "fraction": "2/3", "percent": "67%"})");
  EXPECT_EQ(page.countdowns(), json::array());

  // With every question answered there is no question.
  page.click("#btn-back-home");
  page.start_practice("JAMB", 11, 2003);
  // All three are answered, so submit goes straight to the results.
  page.answer("ABC");
  page.click("#btn-submit-exam");
  page.drain();
  EXPECT_TRUE(page.shell.open_boxes().empty());
  expect_subset(page.results(), R"({"screens": ["screen-results"], "fraction": "3/3", "percent": "100%"})");
  expect_quiet_page(page.shell);
}

// From the 06:00 budget of the four-question paper, the ticks below add up to 359 seconds. The
// warning class appears at 05:00 and danger at 01:00, each with its own colour and a faster pulse.
// The 360th tick ends the session.
TEST(PageSession, TheCountdownWarnsAtFiveMinutesTurnsRedAtOneAndEndsTheSessionInTheLastTick) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  page.start_practice("JAMB", 11, 2004);

  struct Step {
    int seconds;
    const char* timer;
    const char* timer_class;
    const char* colour;
    const char* pulse;
  };
  const std::vector<Step> steps = {
      {0, "06:00", "cbt-timer", "rgb(0, 200, 150)", "none"},
      {59, "05:01", "cbt-timer", "rgb(0, 200, 150)", "none"},
      {1, "05:00", "cbt-timer warning", "rgb(210, 153, 34)", "pulse 1s"},
      {239, "01:01", "cbt-timer warning", "rgb(210, 153, 34)", "pulse 1s"},
      {1, "01:00", "cbt-timer warning danger", "rgb(248, 81, 73)", "pulse 0.5s"},
      {59, "00:01", "cbt-timer warning danger", "rgb(248, 81, 73)", "pulse 0.5s"},
  };
  // Ticks are cumulative: each step adds its seconds to the ones before.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.timer);
    page.tick(step.seconds);
    expect_subset(page.session(), {{"screens", {"screen-cbt"}}, {"timer", step.timer}, {"timer_class", step.timer_class}});
    EXPECT_EQ(page.style("#cbt-timer", "color"), step.colour);
    const std::string name = page.style("#cbt-timer", "animation-name");
    // Animation name and duration are compared together, or just none when no animation runs.
    EXPECT_EQ(name == "none" ? name : name + " " + page.style("#cbt-timer", "animation-duration"), step.pulse);
  }

  // The last second shows "00:00" and the results, in one tick.
  auto last = page.js("__pageClock.tick(1);"
                      "return { timer: __page.text('#cbt-timer'), timer_class: __page.classes('#cbt-timer'),"
                      "         results: getComputedStyle(document.getElementById('screen-results')).display };");
  // The tick and the reads happen in one script, so the timer already shows 00:00 at the moment
  // the results screen is displayed.
  EXPECT_EQ(last, json::parse(R"({"timer": "00:00", "timer_class": "cbt-timer warning danger", "results": "flex"})"));
  EXPECT_EQ(page.countdowns(), json::array());
  expect_subset(page.results(), R"j({"screens": ["screen-results"], "fraction": "0/4", "percent": "0%",
                                     "message": "📖 Keep practicing!", "circle": "rgb(248, 81, 73)"})j");
  // Later ticks leave the last value, since no countdown runs any more.
  page.tick(5);
  EXPECT_EQ(page.text("#cbt-timer"), "00:00");
  expect_quiet_page(page.shell);
}

// The submit confirm opens five seconds before the end, and time runs out while it is open. The
// late OK must then touch neither those results nor a later session.
TEST(PageSession, TimeRunningOutWhileTheSubmitQuestionIsOpenEndsTheSessionOnce) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  page.start_practice("JAMB", 11, 2004);
  page.answer("A...");
  // 355 of the 360 seconds, leaving 00:05.
  page.tick(355);
  page.click("#btn-submit-exam");
  ASSERT_TRUE(page.shell.wait_for_boxes(1));
  EXPECT_EQ(page.shell.open_boxes()[0].text, "You have 3 unanswered question(s). Submit anyway?");

  // The question holds neither the countdown nor the end by time.
  page.tick();
  EXPECT_EQ(page.text("#cbt-timer"), "00:04");
  page.tick(4);
  expect_subset(page.results(), R"({"screens": ["screen-results"], "fraction": "1/4", "review": "hidden"})");
  // The confirm box outlives the end by time.
  EXPECT_EQ(page.shell.open_boxes().size(), 1u);

  // The late yes must not end the session again: that would rebuild the results and fold the review.
  page.click("#btn-review");
  // Counts every change under the review list and score elements, so any rebuild caused by the
  // late OK would show as a non-zero count.
  page.js("window.resultWrites = 0;"
          "const seen = new MutationObserver((changes) => { window.resultWrites += changes.length; });"
          "for (const id of ['review-list', 'score-percent', 'score-meta', 'score-message'])"
          "  seen.observe(document.getElementById(id), { childList: true, subtree: true, characterData: true });");
  ASSERT_TRUE(page.shell.answer_box(BoxAnswer::ok));
  page.drain();
  expect_subset(page.results(), R"({"screens": ["screen-results"], "fraction": "1/4", "review": "shown",
                                    "review_label": "Hide Review"})");
  // Zero writes: the review stays shown, and nothing was rebuilt.
  EXPECT_EQ(page.js("return window.resultWrites;"), 0);
  EXPECT_EQ(page.countdowns(), json::array());

  // Nor may it end a newer session that started before the answer came.
  page.click("#btn-back-home");
  page.start_practice("JAMB", 11, 2004);
  // A confirm is opened on this session and left unanswered while its time runs out.
  page.click("#btn-submit-exam");
  ASSERT_TRUE(page.shell.wait_for_boxes(1));
  page.tick(360);
  expect_subset(page.results(), R"({"screens": ["screen-results"], "fraction": "0/4"})");
  page.click("#btn-back-home");
  page.start_practice("JAMB", 11, 2003);
  // The stale OK arrives while the 2003 session is running, and it must not submit that session.
  ASSERT_TRUE(page.shell.answer_box(BoxAnswer::ok));
  page.drain();
  // The session is still on screen at its full 04:30, with its countdown running.
  expect_subset(page.session(), R"({"screens": ["screen-cbt"], "title": "Mathematics — 2003", "timer": "04:30"})");
  EXPECT_EQ(page.countdowns(), json({1000}));
  expect_quiet_page(page.shell);
}

// A session is left on Q3 with answers given and thirty seconds spent. The next one must start on
// Q1, with nothing answered and its own full budget.
TEST(PageSession, ASecondSessionStartsClean) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  page.start_practice("JAMB", 10, 2020);
  // B and D are right and C and A are wrong, so the score is 2/4.
  page.answer("BCAD");
  // Left on Q3 with time spent, so the next session's Q1 and full timer show that both were reset.
  page.click(".q-dot:nth-child(3)");
  page.tick(30);
  page.finish();
  expect_subset(page.results(), R"({"fraction": "2/4"})");
  page.click("#btn-back-home");

  // The same paper again: its question ids are the same, its answers are not.
  page.start_practice("JAMB", 10, 2020);
  expect_subset(page.session(), R"({"screens": ["screen-cbt"], "title": "Biology — 2020", "number": "Q1",
                                    "progress": "Question 1 of 4", "dots": ["1", "2", "3", "4"], "selected": [],
                                    "answered": [], "current": [1], "timer": "06:00", "timer_class": "cbt-timer",
                                    "prev": "disabled", "next": "Next →"})");
  EXPECT_EQ(page.countdowns(), json({1000}));
  // Finished at once, with nothing answered.
  page.finish();
  expect_subset(page.results(), R"({"fraction": "0/4", "percent": "0%"})");
  page.click("#btn-back-home");

  // A shorter paper rebuilds the grid and takes its own budget.
  page.start_practice("JAMB", 11, 2003);
  // The 2003 paper has three questions and a 04:30 budget, which already carries the warning
  // class.
  expect_subset(page.session(), R"({"title": "Mathematics — 2003", "dots": ["1", "2", "3"], "answered": [],
                                    "current": [1], "timer": "04:30", "timer_class": "cbt-timer warning"})");
  EXPECT_EQ(page.countdowns(), json({1000}));
  expect_quiet_page(page.shell);
}

}  // namespace
