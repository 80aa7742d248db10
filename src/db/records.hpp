#pragma once
// The records that result rows become; fields in declaration order, which is also their JSON order.
//
// A record read from a row holds its texts in the TextStore of its list and shares ownership of that
// store through `store`, so its text fields stay valid for as long as the record (or a copy) lives,
// whatever becomes of the cursor, statement and connection. A record built by hand leaves `store` empty
// and its texts on bytes that outlive it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vexlora::db {

struct TextStore;
using SharedTextStore = std::shared_ptr<const TextStore>;

// A text field. `plain` records what the row readers learn while they check the UTF-8: that nothing in
// the text is escaped in a JSON string, so that the reply can copy it without a second look. A text
// built by hand is not known to be plain.
struct Text {
  std::string_view bytes;
  bool plain = false;

  constexpr Text() = default;
  constexpr Text(std::string_view b, bool p = false) : bytes(b), plain(p) {}
  constexpr Text(const char* b) : bytes(b) {}
};

struct Exam {
  std::int64_t exam_id = 0;
  Text exam_name;
  SharedTextStore store = nullptr;
};

struct Subject {
  std::int64_t subject_id = 0;
  Text subject_name;
  Text exam_name;
  SharedTextStore store = nullptr;
};

struct Question {
  std::int64_t question_id = 0;
  Text question_text;
  Text option_a;
  Text option_b;
  Text option_c;
  Text option_d;
  Text correct_option;
  std::optional<Text> explanation;
  SharedTextStore store = nullptr;
};

// One item of the statistics breakdown; written with its keys sorted ("count", then "exam").
struct ExamCount {
  Text exam;
  std::int64_t count = 0;
  SharedTextStore store = nullptr;
};

// The statistics object; written with its keys sorted ("breakdown", then "total").
struct DbStats {
  std::vector<ExamCount> breakdown;
  std::int64_t total = 0;
};

}  // namespace vexlora::db
