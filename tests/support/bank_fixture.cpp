/*
 * Builds throwaway SQLite question banks for tests. sql_literal quotes text for fixture scripts,
 * make_bank clears any earlier database at a path and runs a script into a fresh file, and TempDir
 * owns a unique folder that it removes recursively on destruction. Failures come back as text
 * inside std::expected instead of as exceptions.
 */
#include "support/bank_fixture.hpp"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace vexlora::test {

// Doubles each single quote: it's becomes 'it''s', and empty text becomes ''.
std::string sql_literal(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

std::expected<void, std::string> make_bank(const std::string& path, std::string_view sql) {
  // Clears the journal, WAL and shared-memory side files too, so nothing from an earlier bank of
  // the same name is picked up; a missing file is not an error.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    std::error_code ignored;
    std::filesystem::remove(path + suffix, ignored);
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Closes the handle on every return, including when the open failed, since sqlite3_open_v2 can
  // still hand back a handle then.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  if (rc != SQLITE_OK) return std::unexpected("cannot create " + path + ": " + sqlite3_errstr(rc));

  // Copied so sqlite3_exec gets NUL-terminated text; the script's statements run in order until
  // one fails.
  const std::string text(sql);
  char* error = nullptr;
  if (sqlite3_exec(db.get(), text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    return std::unexpected("fixture SQL failed: " + message);
  }
  return {};
}

TempDir::TempDir() {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "vexlora-test-XXXXXX").string();
  if (ec) pattern = "/tmp/vexlora-test-XXXXXX";
  // mkdtemp fills in the XXXXXX in place; on failure path stays empty and the destructor does
  // nothing.
  if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TempDir::~TempDir() {
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace vexlora::test
