// The results screen in the real web view: percentage and grade, the score line, the answer review and
// its toggle, and the way back to the home screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/page_fixture.hpp"

namespace {

using nlohmann::json;
using namespace vexlora::scenario::page;

// Colours the grade circle must show, in the rgb() form that computed styles report; each case
// pairs one with the custom property its inline style names.
constexpr const char* green = "rgb(0, 200, 150)";
constexpr const char* yellow = "rgb(210, 153, 34)";
constexpr const char* red = "rgb(248, 81, 73)";

// One page serves all thirteen cases, each returning home before the next. The expectations put
// the grade bands on the shown percentage: 139 of 200 (69.5) shows 70% and Excellent, 99 of 200
// (49.5) shows 50% and Good effort, and 98 of 200 shows 49% and Keep practicing.
TEST(PageResults, PercentGradeAndScoreLineFollowTheRightAnswers) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  struct Case {
    std::size_t questions;  // the Mathematics paper of year 2000 + questions
    std::size_t right;
    std::size_t wrong;      // the rest stay unanswered
    const char* percent;
    const char* message;
    const char* colour;
    // The custom property that the circle's inline border-color must name, matching colour.
    const char* variable;
  };
  // The percent strings follow the page's own rounding, which does not round every exact half up:
  // 25 of 40 (62.5) shows 63%, but 23 of 40 (57.5) shows 57%.
  const std::vector<Case> cases = {
      {40, 28, 12, "70%", "🎉 Excellent!", green, "--vexo-green"},
      {40, 27, 13, "68%", "👍 Good effort!", yellow, "--vexo-yellow"},
      {40, 20, 0, "50%", "👍 Good effort!", yellow, "--vexo-yellow"},
      {40, 19, 21, "48%", "📖 Keep practicing!", red, "--vexo-red"},
      {40, 23, 17, "57%", "👍 Good effort!", yellow, "--vexo-yellow"},
      {40, 25, 10, "63%", "👍 Good effort!", yellow, "--vexo-yellow"},
      {40, 40, 0, "100%", "🎉 Excellent!", green, "--vexo-green"},
      {40, 0, 0, "0%", "📖 Keep practicing!", red, "--vexo-red"},
      {200, 139, 61, "70%", "🎉 Excellent!", green, "--vexo-green"},
      {200, 99, 0, "50%", "👍 Good effort!", yellow, "--vexo-yellow"},
      {200, 138, 0, "69%", "👍 Good effort!", yellow, "--vexo-yellow"},
      {200, 98, 2, "49%", "📖 Keep practicing!", red, "--vexo-red"},
      {8, 1, 7, "13%", "📖 Keep practicing!", red, "--vexo-red"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.right) + " of " + std::to_string(c.questions));
    // The year picks the paper by its size, so a case with 40 questions opens the 2040 paper of
    // subject 11.
    page.start_practice("JAMB", 11, static_cast<int>(2000 + c.questions));
    // The answer string is built from the three counts; the review check below relies on
    // c.questions - c.right - c.wrong items being left open.
    page.answer(pattern(c.questions, c.right, c.wrong));
    page.finish();
    const std::string total = std::to_string(c.questions);
    const std::string right = std::to_string(c.right);
    // Only the listed keys are compared. The meta line counts unanswered items as wrong: 20 right
    // and none chosen wrong out of 40 gives "20 correct · 20 wrong · 40 total".
    expect_subset(page.results(),
                  {{"screens", {"screen-results"}},
                   {"percent", c.percent},
                   {"fraction", right + "/" + total},
                   {"message", c.message},
                   {"meta", right + " correct · " + std::to_string(c.questions - c.right) + " wrong · " + total + " total"},
                   {"circle", c.colour},
                   {"circle_style", "border-color: var(" + std::string(c.variable) + ");"},
                   {"items", c.questions}});
    // Wrong and unanswered items both name the right letter in a second chip.
    EXPECT_EQ(page.js("const n = (s) => document.querySelectorAll(s).length;"
                      "return { correct: n('.review-item.correct'), wrong: n('.review-item.wrong'),"
                      "         second: n('.review-ans > span + span.review-correct-ans'),"
                      "         open: [...document.querySelectorAll('.review-wrong-ans')]"
                      "                 .filter((s) => s.textContent === 'Your answer: —').length };"),
              json({{"correct", c.right},
                    {"wrong", c.questions - c.right},
                    {"second", c.questions - c.right},
                    {"open", c.questions - c.right - c.wrong}}));
    // Going home ends the case, so the next start_practice begins from the home screen.
    page.click("#btn-back-home");
  }
  // Checked once, after every case has run on the same page.
  expect_quiet_page(page.shell);
}

// Biology 2020 has four questions. The answers BCA. score only the first, because the comparison
// keeps letter case and trailing blanks, which gives 1/4 and 25%.
TEST(PageResults, TheReviewShowsEachAnswerAndTheStoredMarkupFormatted) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  page.start_practice("JAMB", 10, 2020);
  // Raw on the session screen.
  expect_subset(page.session(), R"({"question": "What is x<sup>2</sup> when x = 3?"})");
  // Right; upper case against a stored "c"; "A" against a stored "A "; left open.
  page.answer("BCA.");
  page.finish();

  // The review starts folded, yet its four items are already counted.
  expect_subset(page.results(), R"({"screens": ["screen-results"], "percent": "25%", "fraction": "1/4",
                                    "message": "📖 Keep practicing!", "meta": "1 correct · 3 wrong · 4 total",
                                    "review": "hidden", "review_label": "Review Answers", "items": 4})");
  // The review renders stored markup that the session screen showed raw, so Q1 has a sup tag and
  // its text reads x2. It keeps Q2's line breaks and spaces, adds a review-expl part only where an
  // explanation is stored, and shows an unanswered choice as a dash.
  const json expected = json::parse(R"([
    {"class": "review-item correct", "parts": ["review-q", "review-ans", "review-expl"],
     "q": "Q1. What is x2 when x = 3?", "q_tags": ["strong", "sup"],
     "chips": [["review-correct-ans", "Your answer: B"]],
     "expl": "💡 Since x2 = 3 × 3 = 9", "expl_tags": ["sup"]},
    {"class": "review-item wrong", "parts": ["review-q", "review-ans"],
     "q": "Q2. Read the lines:\nfirst line\n    indented   line", "q_tags": ["strong"],
     "chips": [["review-wrong-ans", "Your answer: C"], ["review-correct-ans", "Correct: c"]],
     "expl": null, "expl_tags": []},
    {"class": "review-item wrong", "parts": ["review-q", "review-ans"],
     "q": "Q3. Which letter is stored with a blank after it?", "q_tags": ["strong"],
     "chips": [["review-wrong-ans", "Your answer: A"], ["review-correct-ans", "Correct: A "]],
     "expl": null, "expl_tags": []},
    {"class": "review-item wrong", "parts": ["review-q", "review-ans", "review-expl"],
     "q": "Q4. Pick the last option", "q_tags": ["strong"],
     "chips": [["review-wrong-ans", "Your answer: —"], ["review-correct-ans", "Correct: D"]],
     "expl": "💡 D is the last letter", "expl_tags": []}
  ])");
  const json review = page.review();
  // A fatal assertion, so the loop below never indexes past the end of a shorter review.
  ASSERT_EQ(review.size(), expected.size()) << review.dump();
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(review[k], expected[k]) << "item " << k + 1;
  // The chips stand a blank apart.
  EXPECT_EQ(page.text("#review-list > :nth-child(2) .review-ans"), "Your answer: C Correct: c");
  expect_quiet_page(page.shell);
}

// The 2003 paper has three questions and is finished with none answered.
TEST(PageResults, TheReviewToggleOpensAndClosesAndANewResultStartsFolded) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  page.start_practice("JAMB", 11, 2003);
  page.finish();

  struct Step {
    const char* review;
    const char* label;
    const char* display;
  };
  const std::vector<Step> steps = {{"hidden", "Review Answers", "none"},
                                   {"shown", "Hide Review", "block"},
                                   {"hidden", "Review Answers", "none"},
                                   {"shown", "Hide Review", "block"}};
  // Step 0 is the state right after finishing. Each later step is one click on the toggle, so the
  // review alternates between hidden and shown, and the section's display switches between none
  // and block with it.
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    if (k > 0) page.click("#btn-review");
    expect_subset(page.results(), {{"review", steps[k].review}, {"review_label", steps[k].label}, {"items", 3}});
    EXPECT_EQ(page.style("#review-section", "display"), steps[k].display);
  }

  // Left open, then a new result: folded again, with the new items.
  page.click("#btn-back-home");
  // The one-question 2001 paper. The review was left shown above, yet this result starts hidden
  // with its single item.
  page.start_practice("JAMB", 11, 2001);
  page.finish();
  expect_subset(page.results(), R"({"fraction": "0/1", "review": "hidden", "review_label": "Review Answers",
                                    "items": 1})");
  page.click("#btn-review");
  expect_subset(page.results(), R"({"review": "shown", "review_label": "Hide Review"})");
  expect_quiet_page(page.shell);
}

// Going home keeps the practice view with its exam, subject and year. It leaves the statistics as
// first loaded and asks for neither statistics nor subjects again.
TEST(PageResults, BackToHomeShowsThePracticeViewWithTheEarlierChoices) {
  PageShell page;
  ASSERT_TRUE(page.shell.ready()) << page.shell.failure();
  // Captured before any session, to compare with the home screen after each return.
  const json stats = page.home()["stats"];
  ASSERT_EQ(stats.size(), 5u);

  page.start_practice("WAEC", 20, 2019);
  page.answer("B.");
  page.finish();
  // Counted here so the check at the end can show that going home asks for no subjects.
  const auto subject_calls = calls_named("get_subjects").size();
  page.click("#btn-back-home");
  const json kept = {{"screens", {"screen-home"}}, {"views", {"view-practice"}}, {"nav", {"practice"}},
                     {"tiles", {"WAEC"}},          {"subject", "20"},            {"year", "2019"},
                     {"start", "enabled"},         {"stats", stats}};
  expect_subset(page.home(), kept);

  // The kept choices start the same paper again.
  page.click("#btn-start-practice");
  page.drain();
  // The kept subject 20 and year 2019 open English Language — 2019 again.
  expect_subset(page.session(), R"({"screens": ["screen-cbt"], "title": "English Language — 2019"})");
  page.finish();
  page.click("#btn-back-home");

  // After a mock started from the mock view, too.
  page.start_mock("WAEC");
  expect_subset(page.session(), R"({"screens": ["screen-cbt"], "title": "WAEC Mock Exam"})");
  page.finish();
  page.click("#btn-back-home");
  // The expected facts name view-practice, so going home after a mock shows the practice view, not
  // the mock view the mock began from.
  expect_subset(page.home(), kept);

  page.drain();
  // One statistics call over the whole test: each return home reuses the first figures.
  EXPECT_EQ(calls_named("db_stats").size(), 1u);
  EXPECT_EQ(calls_named("get_subjects").size(), subject_calls);
  expect_quiet_page(page.shell);
}

}  // namespace
