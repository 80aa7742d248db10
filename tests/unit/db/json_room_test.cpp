// The JSON writer makes room for a whole value before it writes it; the widest values must fit. (In the
// sanitizer build, which checks assertions, a value that outgrew its room stops the test.)

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "db/json_writer.hpp"

namespace {

using namespace vexlora::db;

constexpr std::int64_t widest = std::numeric_limits<std::int64_t>::min();
const std::string widest_text = std::to_string(widest);

// `size` bytes that each take six in a JSON string, and what they become there.
std::string controls(std::size_t size) { return std::string(size, '\x01'); }
std::string escaped_controls(std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out += "\\u0001";
  return out;
}

TEST(JsonRoom, RecordsWithTheWidestNumbersAndEmptyTextsFit) {
  EXPECT_EQ(to_json(Exam{widest, ""}), R"({"exam_id":)" + widest_text + R"(,"exam_name":""})");
  EXPECT_EQ(to_json(Subject{widest, "", ""}),
            R"({"subject_id":)" + widest_text + R"(,"subject_name":"","exam_name":""})");
  EXPECT_EQ(to_json(ExamCount{"", widest}), R"({"count":)" + widest_text + R"(,"exam":""})");
  EXPECT_EQ(to_json(Question{widest, "", "", "", "", "", "", std::nullopt}),
            R"({"question_id":)" + widest_text +
                R"(,"question_text":"","option_a":"","option_b":"","option_c":"","option_d":"",)"
                R"("correct_option":"","explanation":null})");
  EXPECT_EQ(to_json(DbStats{{}, widest}), R"({"breakdown":[],"total":)" + widest_text + "}");
  EXPECT_EQ(to_json(DbStats{{{"", widest}}, widest}),
            R"({"breakdown":[{"count":)" + widest_text + R"(,"exam":""}],"total":)" + widest_text + "}");
  EXPECT_EQ(to_json(std::vector<std::int64_t>{widest, widest, widest}),
            "[" + widest_text + "," + widest_text + "," + widest_text + "]");
}

TEST(JsonRoom, TextsThatAreEscapedThroughoutFit) {
  // Short and long, on either side of where the writer stops reserving for the worst case and counts.
  for (const std::size_t size : {1u, 15u, 16u, 100u, 1023u, 1024u, 1025u, 5000u}) {
    const std::string bytes = controls(size);
    const std::string_view text = bytes;
    const std::string expected = escaped_controls(size);
    EXPECT_EQ(json_string(text), "\"" + expected + "\"") << size;
    EXPECT_EQ(to_json(std::vector<Exam>{{widest, text}, {widest, text}}),
              R"([{"exam_id":)" + widest_text + R"(,"exam_name":")" + expected + R"("},{"exam_id":)" +
                  widest_text + R"(,"exam_name":")" + expected + R"("}])")
        << size;
    EXPECT_EQ(to_json(Question{widest, text, text, text, text, text, text, text}),
              R"({"question_id":)" + widest_text + R"(,"question_text":")" + expected + R"(","option_a":")" +
                  expected + R"(","option_b":")" + expected + R"(","option_c":")" + expected +
                  R"(","option_d":")" + expected + R"(","correct_option":")" + expected +
                  R"(","explanation":")" + expected + R"("})")
        << size;
  }
}

TEST(JsonRoom, AppendsAfterWhatIsAlreadyInTheBuffer) {
  std::string out(1000, 'x');
  append_json(out, std::vector<Exam>{{1, "A"}});
  EXPECT_EQ(out, std::string(1000, 'x') + R"([{"exam_id":1,"exam_name":"A"}])");
}

}  // namespace
