// The page's alert and confirm as message boxes that hold neither the page nor the window.

#include <gtest/gtest.h>

#include "scenario/scenario_shell.hpp"

namespace {

using nlohmann::json;
using vexlora::scenario::BoxAnswer;
using vexlora::scenario::BoxStyle;
using vexlora::scenario::ScenarioShell;

class MessageBoxTest : public testing::Test {
 protected:
  ScenarioShell shell;
  void SetUp() override { ASSERT_TRUE(shell.ready()) << shell.failure(); }

  // Opens a confirm box and leaves its answer in window.answer once the box closes.
  void ask(const std::string& question) {
    // The question goes through a JSON dump so that quotes and backslashes in it still make a
    // valid script string. 'pending' marks a promise that has not settled yet. A rejection is
    // stored as text so it fails the comparison instead of leaving 'pending'. The script returns
    // at once, without waiting for the box to be answered.
    shell.js("window.answer = 'pending'; confirm(" + json(question).dump() +
             ").then((a) => { window.answer = a; }, (e) => { window.answer = 'rejected: ' + e; }); return null;");
    ASSERT_TRUE(shell.wait_for_boxes(1));
  }
};

// All three cases share one shell. Each pass answers its own box, so the next ask again finds
// exactly one open box.
TEST_F(MessageBoxTest, ConfirmResolvesTrueOnlyForOk) {
  struct Case {
    BoxAnswer answer;
    json result;
  };
  // Only ok resolves true. Both cancel and closing the box resolve false rather than rejecting.
  for (const Case& c : {Case{BoxAnswer::ok, true}, Case{BoxAnswer::cancel, false}, Case{BoxAnswer::close, false}}) {
    ask("Submit your exam?");
    auto boxes = shell.open_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, BoxStyle::confirm);
    EXPECT_EQ(boxes[0].text, "Submit your exam?");
    // Still 'pending' while the box is open, which shows that confirm handed back a promise
    // instead of blocking the script.
    EXPECT_EQ(shell.js("return window.answer;"), "pending");
    ASSERT_TRUE(shell.answer_box(c.answer));
    EXPECT_TRUE(shell.wait_until("return window.answer !== 'pending';"));
    EXPECT_EQ(shell.js("return window.answer;"), c.result);
  }
}

TEST_F(MessageBoxTest, AlertReturnsBeforeItsBoxIsClosed) {
  // The statement after alert runs in the same script call, and alert has already returned
  // undefined while its box is still open.
  auto after = shell.js("const r = alert(42); return { returned: r === undefined, next: 'ran' };");
  EXPECT_EQ(after, json::parse(R"({"returned":true,"next":"ran"})"));
  ASSERT_TRUE(shell.wait_for_boxes(1));
  auto boxes = shell.open_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style, BoxStyle::alert);
  // The number argument is shown as its string form.
  EXPECT_EQ(boxes[0].text, "42");
  EXPECT_TRUE(shell.answer_box(BoxAnswer::ok));
  // Answering ok removes the alert at once, with no wait needed before the list is empty.
  EXPECT_TRUE(shell.open_boxes().empty());
}

// While a confirm is open, a 20 ms interval over 200 ms should tick about ten times; the test only
// asks for more than one. The unknown command get_exam still settles: its rejection text is caught
// and becomes the reply. The answer staying 'pending' proves that the box was open the whole time.
TEST_F(MessageBoxTest, AnOpenBoxHoldsNeitherTimersNorCommands) {
  ask("Submit your exam?");
  auto meanwhile = shell.js(R"JS(
    let ticks = 0;
    const timer = setInterval(() => { ticks++; }, 20);
    const exams = await window.__VEXLORA_BRIDGE__.invoke('get_exam').catch((e) => e);
    await new Promise((resolve) => setTimeout(resolve, 200));
    clearInterval(timer);
    return { ticking: ticks > 1, reply: exams, answer: window.answer };
  )JS");
  EXPECT_EQ(meanwhile, json::parse(R"({"ticking":true,"reply":"Command get_exam not found","answer":"pending"})"));
  EXPECT_EQ(shell.open_boxes().size(), 1u);
  ASSERT_TRUE(shell.answer_box(BoxAnswer::cancel));
  EXPECT_TRUE(shell.wait_until("return window.answer === false;"));
}

// Three boxes open in call order. The alert has no promise, so only the two confirms can push
// entries.
TEST_F(MessageBoxTest, BoxesStackAndEachAnswerGoesToItsOwnCall) {
  shell.js(R"JS(
    window.answers = [];
    confirm('first').then((a) => window.answers.push(['first', a]));
    alert('note');
    confirm('second').then((a) => window.answers.push(['second', a]));
    return null;
  )JS");
  ASSERT_TRUE(shell.wait_for_boxes(3));
  auto boxes = shell.open_boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "first");
  EXPECT_EQ(boxes[1].text, "note");
  EXPECT_EQ(boxes[2].text, "second");
  // Answers go to the oldest box first: ok to 'first', ok to the alert, and close to 'second'.
  // That gives [first, true] and [second, false].
  ASSERT_TRUE(shell.answer_box(BoxAnswer::ok));
  ASSERT_TRUE(shell.answer_box(BoxAnswer::ok));
  ASSERT_TRUE(shell.answer_box(BoxAnswer::close));
  EXPECT_TRUE(shell.wait_until("return window.answers.length === 2;"));
  EXPECT_EQ(shell.js("return window.answers;"), json::parse(R"([["first",true],["second",false]])"));
}

// alert() with no argument shows an empty text. An object shows whatever its toString returns,
// with markup and & kept literal rather than parsed.
TEST_F(MessageBoxTest, TextIsConvertedToAStringAndShownAsIs) {
  shell.js(R"JS(
    alert();
    alert({ toString: () => '<b>not markup</b> & 100%' });
    return null;
  )JS");
  ASSERT_TRUE(shell.wait_for_boxes(2));
  auto boxes = shell.open_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "");
  EXPECT_EQ(boxes[1].text, "<b>not markup</b> & 100%");
}

}  // namespace
