// Texts as the row readers copy them out of SQLite and the reply writes them: every length and every
// place of a byte that matters, checked against a plain byte-by-byte escaper.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/json_writer.hpp"
#include "db/row_readers.hpp"
#include "db/statement.hpp"
#include "db/text_store.hpp"

namespace {

using namespace vexlora::db;

std::string reference_json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (b < 0x20) {
          char escaped[7];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// A connection to an in-memory table t(id, name) of the given texts, ids from 1; a text that is
// nullopt is stored as NULL.
struct TextReadsTest : testing::Test {
  std::optional<DbConnection> connection;

  void fill(const std::vector<std::optional<std::string>>& texts) {
    auto opened = open_path(":memory:");
    ASSERT_TRUE(opened) << display(opened.error());
    connection.emplace(std::move(*opened));
    ASSERT_EQ(sqlite3_exec(connection->handle, "CREATE TABLE t (id, name)", nullptr, nullptr, nullptr), SQLITE_OK);
    auto insert = prepare(*connection, "INSERT INTO t VALUES (?1, ?2)");
    ASSERT_TRUE(insert);
    std::int64_t id = 0;
    for (const auto& text : texts) {
      sqlite3_bind_int64(insert->handle, 1, ++id);
      if (text)
        sqlite3_bind_text(insert->handle, 2, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(insert->handle, 2);
      ASSERT_EQ(sqlite3_step(insert->handle), SQLITE_DONE);
      sqlite3_reset(insert->handle);
    }
  }

  // Every exam record of the table, read with map_exam_row. The statement and the cursor are gone by
  // the time the records are returned.
  std::vector<Exam> exams() {
    auto statement = prepare(*connection, "SELECT id, name FROM t ORDER BY id");
    EXPECT_TRUE(statement);
    std::vector<Exam> records;
    RowCursor cursor(*statement);
    while (auto record = map_exam_row(cursor)) records.push_back(std::move(*record));
    return records;
  }
};

// Texts of every length to 200 with one byte that must be escaped, or that is not ASCII, at each place.
std::vector<std::optional<std::string>> texts_with_bytes_at_every_place() {
  std::vector<std::optional<std::string>> texts;
  for (std::size_t size = 0; size <= 200; ++size) {
    const std::string plain(size, 'q');
    texts.push_back(plain);
    for (std::size_t at = 0; at < size; ++at) {
      for (const char* special : {"\"", "\\", "\n", "\x01", "\x1f"}) {
        std::string text = plain;
        text[at] = *special;
        texts.push_back(text);
      }
      if (at + 1 < size) {
        std::string text = plain;
        text.replace(at, 2, "\xC3\xA9");  // é: valid UTF-8, nothing to escape
        texts.push_back(text);
      }
    }
  }
  return texts;
}

TEST_F(TextReadsTest, EveryTextComesBackWhole) {
  const auto texts = texts_with_bytes_at_every_place();
  fill(texts);
  const std::vector<Exam> records = exams();
  connection.reset();
  ASSERT_EQ(records.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(records[i].exam_name.bytes, *texts[i]) << i;
    ASSERT_EQ(to_json(records[i]),
              "{\"exam_id\":" + std::to_string(i + 1) + ",\"exam_name\":" + reference_json_string(*texts[i]) + "}")
        << testing::PrintToString(*texts[i]);
  }
}

TEST_F(TextReadsTest, RowsWithTextThatIsNotUtf8AreSkippedWhereverTheFaultStands) {
  std::vector<std::optional<std::string>> texts;
  for (std::size_t size = 1; size <= 150; size += 7) {
    for (std::size_t at = 0; at < size; at += 3) {
      std::string text(size, 'v');
      text[at] = '\xFF';
      texts.push_back(text);
      if (at + 1 < size) {
        text[at] = '\xC3';  // a two-byte letter cut short by what follows
        text[at + 1] = 'v';
        texts.push_back(text);
      }
      texts.push_back(std::string(size, 'k'));  // a good row after each bad one
    }
  }
  texts.push_back(std::nullopt);
  fill(texts);
  const std::vector<Exam> records = exams();
  std::vector<std::string> expected;
  for (const auto& text : texts) {
    if (text && text->find_first_not_of('k') == std::string::npos) expected.push_back(*text);
  }
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(records[i].exam_name.bytes, expected[i]);
}

TEST_F(TextReadsTest, TextsOutgrowingTheFirstBlockOfTheStoreStayIntact) {
  // Far more than the first block holds, in texts big and small, one of them larger than any block.
  std::vector<std::optional<std::string>> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(std::string(1 + i % 97, static_cast<char>('a' + i % 26)));
  texts.push_back(std::string(5 * TextStore::first_block_bytes, 'z'));
  texts.push_back(std::string("after the big one"));
  fill(texts);
  std::vector<Exam> records = exams();
  connection.reset();
  ASSERT_EQ(records.size(), texts.size());
  // Copies of the records keep the store alive when the originals are gone.
  const std::vector<Exam> copies = records;
  records.clear();
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(copies[i].exam_name.bytes, *texts[i]) << i;
}

}  // namespace
