/*
 * Opens SQLite connections to the question-bank file and keeps each handle in a move-only owner
 * that closes it. open_connection reads the set-once path cell, stopping fatally when it is empty,
 * then open_path checks the path, refuses a library that runs without locking, opens the file,
 * switches on extended result codes and sets a busy timeout. Each failure is answered with a
 * DbError instead of a handle.
 */
#include "db/connection.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "db/db_path.hpp"
#include "shell/fatal_stop.hpp"

namespace vexlora::db {
namespace {

// Read-write with create makes a missing file, URI accepts file: paths, and no-mutex gives the
// connection no lock of its own.
constexpr int open_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(open_flags == 0x8046);

constexpr int busy_timeout_ms = 5000;

// The value SQLite hands out for every mutex when it runs without locking.
const auto* const single_thread_mutex = reinterpret_cast<sqlite3_mutex*>(std::uintptr_t{8});

// True when the library lacks thread safety or, where the probe applies, hands out the no-locking
// mutex; open_path then refuses to open.
bool runs_single_threaded() {
  if (sqlite3_threadsafe() == 0) return true;
  if (sqlite3_libversion_number() >= 3007000) {
    sqlite3_mutex* probe = sqlite3_mutex_alloc(SQLITE_MUTEX_FAST);
    const bool no_locking = probe == single_thread_mutex;  // looked at while the pointer is still live
    sqlite3_mutex_free(probe);
    if (no_locking) return true;
  }
  return false;
}

}  // namespace

DbConnection& DbConnection::operator=(DbConnection&& other) noexcept {
  if (this != &other) {
    if (handle) sqlite3_close(handle);
    handle = std::exchange(other.handle, nullptr);
  }
  return *this;
}

DbConnection::~DbConnection() {
  if (handle) sqlite3_close(handle);
}

std::expected<DbConnection, DbError> open_connection() {
  auto path = db_path::get();
  if (!path) shell::fatal_stop("DB path not set");
  return open_path(*path);
}

std::expected<DbConnection, DbError> open_path(std::string_view path) {
  // Linux paths are bytes; the engine wants UTF-8.
  if (find_utf8_fault(path)) return std::unexpected(InvalidPathError{std::string(path)});

  if (auto nul = path.find('\0'); nul != std::string_view::npos) return std::unexpected(NulInPathError{nul});
  const std::string c_path(path);

  if (runs_single_threaded()) return std::unexpected(SingleThreadError{});

  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(c_path.c_str(), &handle, open_flags, nullptr);
  if (rc != SQLITE_OK) {
    if (handle == nullptr) return std::unexpected(EngineError{rc, c_path});
    EngineError error = engine_error(handle, rc);
    // Only a failure whose primary code is CANTOPEN, and only when the handle gave a message, gets
    // ': ' and the path appended.
    if (primary_code(rc) == SQLITE_CANTOPEN && error.message) *error.message += ": " + c_path;
    sqlite3_close(handle);
    return std::unexpected(std::move(error));
  }

  // Owning the handle from here on means every later early return closes it.
  DbConnection connection(handle);
  sqlite3_extended_result_codes(handle, 1);
  if (const int busy = sqlite3_busy_timeout(handle, busy_timeout_ms); busy != SQLITE_OK)
    return std::unexpected(engine_error(handle, busy));  // the connection closes on the way out
  return connection;
}

}  // namespace vexlora::db
