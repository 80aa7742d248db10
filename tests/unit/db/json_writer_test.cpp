#include "db/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vexlora::db;

TEST(JsonString, EscapesOnlyQuoteBackslashAndControlBytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The "/ </script>" case shows that the slash is never escaped.
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01", R"("\u0001")"},
      {"\x0b", R"("\u000b")"},
      {"\x1f", R"("\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"/ </script>", R"("/ </script>")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xFF", "\"\xFF\""},  // bytes pass through as they are
      {"\"\\\t\x01\xC3\xA9", R"("\"\\\t\u0001)" "\xC3\xA9\""},
      {"x\n", R"("x\n")"},
      {"\nx", R"("\nx")"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(JsonString, FindsEveryByteToEscapeWhereverItStands) {
  struct Special {
    char byte;
    const char* escaped;
  };
  const Special specials[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\x01', "\\u0001"},
                              {'\x1f', "\\u001f"}, {'\0', "\\u0000"}};
  // Long plain runs around the byte, in every position relative to an eight-byte boundary.
  for (const auto& special : specials) {
    for (std::size_t at = 0; at < 24; ++at) {
      // The text is 23 letters plus a two-byte tail. At 23 the special byte replaces the first
      // tail byte, leaving a lone trailing byte that must be copied unchanged.
      std::string text = "abcdefghijklmnopqrstuvw\xC3\xA9";
      text[at] = special.byte;
      const std::string expected = "\"" + text.substr(0, at) + special.escaped + text.substr(at + 1) + "\"";
      EXPECT_EQ(json_string(text), expected) << "at " << at;
    }
  }
  // Bytes just above the escaped ones are copied.
  EXPECT_EQ(json_string(" !#[]^`~\x7f\x80\xFF !#[]^`~"), "\" !#[]^`~\x7f\x80\xFF !#[]^`~\"");
}

TEST(JsonString, AppendsToWhatIsAlreadyThere) {
  std::string out = "[1,";
  // The escaped string is appended after the existing "[1," rather than replacing it.
  append_json_string(out, "a\"b");
  EXPECT_EQ(out, R"([1,"a\"b")");
}

TEST(JsonWriter, WritesRecordsInFieldOrderAndSortedObjectsByKey) {
  // An empty explanation is written as the literal null, not as an empty string.
  const Question without{7, "Q", "A", "B", "C", "D", "A", std::nullopt};
  EXPECT_EQ(to_json(without),
            R"({"question_id":7,"question_text":"Q","option_a":"A","option_b":"B","option_c":"C","option_d":"D",)"
            R"("correct_option":"A","explanation":null})");
  const Question with{-3, "2 + 2 = ?\n", "3", "4", "5", "\"6\"", "B", "Because \\ sums"};
  EXPECT_EQ(to_json(with),
            R"({"question_id":-3,"question_text":"2 + 2 = ?\n","option_a":"3","option_b":"4","option_c":"5",)"
            R"("option_d":"\"6\"","correct_option":"B","explanation":"Because \\ sums"})");
  EXPECT_EQ(to_json(Exam{1, "JAMB"}), R"({"exam_id":1,"exam_name":"JAMB"})");
  EXPECT_EQ(to_json(Subject{4, "Use of English", "WAEC"}),
            R"({"subject_id":4,"subject_name":"Use of English","exam_name":"WAEC"})");
  // ExamCount is built with the exam before the count, yet "count" is written first because those
  // keys are sorted.
  EXPECT_EQ(to_json(ExamCount{"GCE", 797}), R"({"count":797,"exam":"GCE"})");
  EXPECT_EQ(to_json(DbStats{{{"JAMB", 12}, {"WAEC", 3}}, 20}),
            R"({"breakdown":[{"count":12,"exam":"JAMB"},{"count":3,"exam":"WAEC"}],"total":20})");
  EXPECT_EQ(to_json(DbStats{}), R"({"breakdown":[],"total":0})");
}

TEST(JsonWriter, WritesListsAndIntegers) {
  EXPECT_EQ(to_json(std::vector<Exam>{}), "[]");
  EXPECT_EQ(to_json(std::vector<Question>{}), "[]");
  EXPECT_EQ(to_json(std::vector<std::int64_t>{}), "[]");
  // The two extremes of int64 show that integers print in full, with the minimum keeping its sign.
  EXPECT_EQ(to_json(std::vector<std::int64_t>{2025, 0, -1, std::numeric_limits<std::int64_t>::max(),
                                              std::numeric_limits<std::int64_t>::min()}),
            "[2025,0,-1,9223372036854775807,-9223372036854775808]");
  EXPECT_EQ(to_json(std::vector<Exam>{{1, "A"}, {2, "B"}}),
            R"([{"exam_id":1,"exam_name":"A"},{"exam_id":2,"exam_name":"B"}])");
}

TEST(JsonWriter, LongTextsSurviveBufferGrowth) {
  std::string text(10000, 'x');
  text[5000] = '"';
  // The quote at index 5000 becomes \", leaving 5000 x before it and 4999 after it, one fewer
  // because the quote itself took one of the 10000 places.
  std::string expected = "\"" + std::string(5000, 'x') + "\\\"" + std::string(4999, 'x') + "\"";
  EXPECT_EQ(json_string(text), expected);
}

}  // namespace
