/*
 * Tests display, which turns each DbError alternative into the text a user sees, along with
 * describe_result_code and primary_code for SQLite result codes. An EngineError shows its message
 * when it has one; otherwise it shows "Error code N: " followed by the description of N. The other
 * kinds fill fixed templates from their fields. Extended codes keep their primary code in the low
 * byte.
 */
#include "db/db_error.hpp"

#include <gtest/gtest.h>

#include "db/result_codes.hpp"

namespace {

using namespace vexlora::db;

TEST(DbErrorDisplay, EveryKindReadsAsTheUserSeesIt) {
  struct Case {
    DbError error;
    const char* text;
  };
  // A message, even an empty one, replaces the code description. Codes with no description,
  // negative ones included, read "Unknown error code". SqlInputError appends the SQL after " in "
  // and the offset after " at offset ". A Utf8Fault with a byte count reads as an invalid sequence
  // of that many bytes, and one without a count reads as incomplete. Indexes print signed, so -1
  // stays -1.
  const Case cases[] = {
      {EngineError{5, "database is locked"}, "database is locked"},
      {EngineError{18, std::nullopt}, "Error code 18: String or BLOB exceeds size limit"},
      {EngineError{1, std::nullopt}, "Error code 1: SQL error or missing database"},
      {EngineError{5, std::string{}}, ""},  // an empty message is still a message
      {EngineError{-7, std::nullopt}, "Error code -7: Unknown error code"},
      {EngineError{4242, std::nullopt}, "Error code 4242: Unknown error code"},
      {SqlInputError{1, "no such column: x", "SELECT x\n  FROM t", 7},
       "no such column: x in SELECT x\n  FROM t at offset 7"},
      {InvalidPathError{"/tmp/a\xFF" "b.db"}, "Invalid path: /tmp/a\xEF\xBF\xBD" "b.db"},
      {NulInPathError{5}, "nul byte found in provided data at position: 5"},
      {SingleThreadError{}, "SQLite was compiled or configured for single-threaded use only"},
      {NoRowsError{}, "Query returned no rows"},
      {ColumnIndexError{3}, "Invalid column index: 3"},
      {ColumnIndexError{-1}, "Invalid column index: -1"},
      {ColumnTypeError{0, "exam_id", StorageClass::Text}, "Invalid column type Text at index: 0, name: exam_id"},
      {ColumnTypeError{7, "explanation", StorageClass::Integer},
       "Invalid column type Integer at index: 7, name: explanation"},
      {ColumnTypeError{1, "c", StorageClass::Real}, "Invalid column type Real at index: 1, name: c"},
      {ColumnTypeError{1, "c", StorageClass::Blob}, "Invalid column type Blob at index: 1, name: c"},
      {ColumnTypeError{2, "option_d", StorageClass::Null}, "Invalid column type Null at index: 2, name: option_d"},
      {TextConversionError{1, StorageClass::Text, Utf8Fault{4, 1}},
       "Conversion error from type Text at index: 1, invalid utf-8 sequence of 1 bytes from index 4"},
      {TextConversionError{2, StorageClass::Text, Utf8Fault{0, std::nullopt}},
       "Conversion error from type Text at index: 2, incomplete utf-8 byte sequence from index 0"},
      {ParameterCountError{1, 2}, "Wrong number of parameters passed to query. Got 1, needed 2"},
      {ParameterCountError{3, 2}, "Wrong number of parameters passed to query. Got 3, needed 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(display(c.error), c.text);
}

TEST(ResultCodeDescription, CoversThePrimaryCodesByWholeCode) {
  struct Case {
    int code;
    const char* text;
  };
  // The lookup uses the whole code without masking: 29, 99 and 102 fall in gaps between known
  // codes and -1 lies below them, so each reads "Unknown error code".
  const Case cases[] = {
      {0, "Successful result"},
      {1, "SQL error or missing database"},
      {2, "Internal logic error in SQLite"},
      {5, "The database file is locked"},
      {7, "A malloc() failed"},
      {14, "Unable to open the database file"},
      {16, "Database is empty"},
      {18, "String or BLOB exceeds size limit"},
      {21, "Library used incorrectly"},
      {25, "2nd parameter to sqlite3_bind out of range"},
      {26, "File opened that is not a database file"},
      {27, "Notifications from sqlite3_log()"},
      {28, "Warnings from sqlite3_log()"},
      {100, "sqlite3_step() has another row ready"},
      {101, "sqlite3_step() has finished executing"},
      {29, "Unknown error code"},
      {99, "Unknown error code"},
      {102, "Unknown error code"},
      {-1, "Unknown error code"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_result_code(c.code), c.text) << c.code;
}

TEST(ResultCodeDescription, ExtendedCodesHaveTheirOwnRowNotTheirPrimarys) {
  // Each extended code must have a description of its own that differs from its primary's; for
  // example, 517 must not read like 5.
  const int extended[] = {261, 517, 773, 266, 778, 3850, 270, 526, 1555, 2067, 283, 284, 516, 264, 267, 779};
  for (int code : extended) {
    const auto text = describe_result_code(code);
    EXPECT_NE(text, "Unknown error code") << code;
    // primary_code(517) is 5, so this compares the extended row against the busy row.
    EXPECT_NE(text, describe_result_code(primary_code(code))) << code;
  }
  // A primary code with an extension that SQLite never defined.
  EXPECT_EQ(describe_result_code(5 | (60 << 8)), "Unknown error code");
}

TEST(PrimaryCode, IsTheLowEightBits) {
  // The low eight bits give the primary code: 517 = 2·256 + 5 → 5, 2067 = 8·256 + 19 → 19, 270 =
  // 1·256 + 14 → 14.
  EXPECT_EQ(primary_code(5), 5);
  EXPECT_EQ(primary_code(517), 5);   // busy snapshot
  EXPECT_EQ(primary_code(2067), 19);  // unique constraint
  EXPECT_EQ(primary_code(270), 14);  // cannot open, no temp dir
}

}  // namespace
