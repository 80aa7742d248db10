/*
 * Maps a SQLite result code to a fixed English text, which EngineError's display shows when the
 * handle gave no message. The switch matches the whole value: primary codes in the first group,
 * extended codes in the second, and anything unlisted falls to one default text.
 */
#include "db/result_codes.hpp"

#include <sqlite3.h>

namespace vexlora::db {

std::string_view describe_result_code(std::int32_t code) {
  // No masking happens here, so an unlisted extended code gets the default text rather than the
  // text of its primary code, which primary_code(code) would select.
  switch (code) {
    // Success and the two step results are listed too, so a code that is not a failure still gets
    // its own text.
    case SQLITE_OK: return "Successful result";
    // The generic code that prepare_error turns into an SqlInputError when the handle reports an
    // offset.
    case SQLITE_ERROR: return "SQL error or missing database";
    case SQLITE_INTERNAL: return "Internal logic error in SQLite";
    case SQLITE_PERM: return "Access permission denied";
    case SQLITE_ABORT: return "Callback routine requested an abort";
    case SQLITE_BUSY: return "The database file is locked";
    case SQLITE_LOCKED: return "A table in the database is locked";
    case SQLITE_NOMEM: return "A malloc() failed";
    case SQLITE_READONLY: return "Attempt to write a readonly database";
    case SQLITE_INTERRUPT: return "Operation terminated by sqlite3_interrupt()";
    case SQLITE_IOERR: return "Some kind of disk I/O error occurred";
    case SQLITE_CORRUPT: return "The database disk image is malformed";
    case SQLITE_NOTFOUND: return "Unknown opcode in sqlite3_file_control()";
    case SQLITE_FULL: return "Insertion failed because database is full";
    // Seen only when an EngineError has no message; when the handle does give one, open_path
    // appends the path to it instead.
    case SQLITE_CANTOPEN: return "Unable to open the database file";
    case SQLITE_PROTOCOL: return "Database lock protocol error";
    case SQLITE_EMPTY: return "Database is empty";
    case SQLITE_SCHEMA: return "The database schema changed";
    case SQLITE_TOOBIG: return "String or BLOB exceeds size limit";
    case SQLITE_CONSTRAINT: return "Abort due to constraint violation";
    case SQLITE_MISMATCH: return "Data type mismatch";
    case SQLITE_MISUSE: return "Library used incorrectly";
    case SQLITE_NOLFS: return "Uses OS features not supported on host";
    case SQLITE_AUTH: return "Authorization denied";
    case SQLITE_FORMAT: return "Auxiliary database format error";
    case SQLITE_RANGE: return "2nd parameter to sqlite3_bind out of range";
    case SQLITE_NOTADB: return "File opened that is not a database file";
    case SQLITE_NOTICE: return "Notifications from sqlite3_log()";
    case SQLITE_WARNING: return "Warnings from sqlite3_log()";
    // Step results sit outside the ranges is_specific treats as conditions of their own.
    case SQLITE_ROW: return "sqlite3_step() has another row ready";
    case SQLITE_DONE: return "sqlite3_step() has finished executing";

    // Each extended code keeps its primary code in the low byte, so primary_code maps it back;
    // these two mask to the success code and the next three to the generic error.
    case SQLITE_OK_LOAD_PERMANENTLY: return "Extension loaded permanently";
    case SQLITE_OK_SYMLINK: return "Path resolved through a symbolic link";
    case SQLITE_ERROR_MISSING_COLLSEQ: return "Collating sequence not found";
    case SQLITE_ERROR_RETRY: return "Prepare should be retried";
    case SQLITE_ERROR_SNAPSHOT: return "Snapshot no longer available";
    // Extended codes are switched on at open, so an I/O failure on the connection can reach this
    // switch as one of these sub-kinds rather than as the plain I/O code, and each needs its own
    // entry to avoid the default.
    case SQLITE_IOERR_READ: return "Error reading from disk";
    case SQLITE_IOERR_SHORT_READ: return "Unable to obtain the number of bytes requested";
    case SQLITE_IOERR_WRITE: return "Error writing to disk";
    case SQLITE_IOERR_FSYNC: return "Error flushing data to disk";
    case SQLITE_IOERR_DIR_FSYNC: return "Error flushing a directory to disk";
    case SQLITE_IOERR_TRUNCATE: return "Error truncating a file";
    case SQLITE_IOERR_FSTAT: return "Error reading file information";
    case SQLITE_IOERR_UNLOCK: return "Error releasing a file lock";
    case SQLITE_IOERR_RDLOCK: return "Error taking a read lock";
    case SQLITE_IOERR_DELETE: return "Error deleting a file";
    case SQLITE_IOERR_BLOCKED: return "File blocked by another process";
    case SQLITE_IOERR_NOMEM: return "Out of memory during file I/O";
    case SQLITE_IOERR_ACCESS: return "Error checking file access";
    case SQLITE_IOERR_CHECKRESERVEDLOCK: return "Error checking for a reserved lock";
    case SQLITE_IOERR_LOCK: return "Error in file locking";
    case SQLITE_IOERR_CLOSE: return "Error closing a file";
    case SQLITE_IOERR_DIR_CLOSE: return "Error closing a directory";
    case SQLITE_IOERR_SHMOPEN: return "Error opening shared memory";
    case SQLITE_IOERR_SHMSIZE: return "Error resizing shared memory";
    case SQLITE_IOERR_SHMLOCK: return "Error locking shared memory";
    case SQLITE_IOERR_SHMMAP: return "Error mapping shared memory";
    case SQLITE_IOERR_SEEK: return "Error seeking in a file";
    case SQLITE_IOERR_DELETE_NOENT: return "File to delete does not exist";
    case SQLITE_IOERR_MMAP: return "Error memory-mapping a file";
    case SQLITE_IOERR_GETTEMPPATH: return "Unable to find a temporary folder";
    case SQLITE_IOERR_CONVPATH: return "Error converting a path";
    case SQLITE_IOERR_VNODE: return "File node changed";
    case SQLITE_IOERR_AUTH: return "File access not authorized";
    case SQLITE_IOERR_BEGIN_ATOMIC: return "Error beginning an atomic write";
    case SQLITE_IOERR_COMMIT_ATOMIC: return "Error committing an atomic write";
    case SQLITE_IOERR_ROLLBACK_ATOMIC: return "Error rolling back an atomic write";
    case SQLITE_IOERR_DATA: return "Page checksum mismatch";
    case SQLITE_IOERR_CORRUPTFS: return "File system corruption detected";
    // Lock and busy sub-kinds mask to the plain lock and busy cases above, e.g.
    // primary_code(SQLITE_BUSY_TIMEOUT) equals SQLITE_BUSY.
    case SQLITE_LOCKED_SHAREDCACHE: return "Table locked through the shared cache";
    case SQLITE_LOCKED_VTAB: return "Virtual table locked";
    case SQLITE_BUSY_RECOVERY: return "Another connection is recovering the database";
    case SQLITE_BUSY_SNAPSHOT: return "Snapshot is out of date";
    case SQLITE_BUSY_TIMEOUT: return "Lock wait timed out";
    // Every code here masks to CANTOPEN, so when one comes back from open_path's open with a
    // message, the path is appended just as for the plain code.
    case SQLITE_CANTOPEN_NOTEMPDIR: return "No temporary folder available";
    case SQLITE_CANTOPEN_ISDIR: return "Path is a directory";
    case SQLITE_CANTOPEN_FULLPATH: return "Unable to resolve the full path";
    case SQLITE_CANTOPEN_CONVPATH: return "Unable to convert the path";
    case SQLITE_CANTOPEN_DIRTYWAL: return "Write-ahead log has uncommitted changes";
    case SQLITE_CANTOPEN_SYMLINK: return "Path is a symbolic link";
    case SQLITE_CORRUPT_VTAB: return "Virtual table content is corrupt";
    case SQLITE_CORRUPT_SEQUENCE: return "Sequence table is corrupt";
    case SQLITE_CORRUPT_INDEX: return "Index is corrupt";
    case SQLITE_READONLY_RECOVERY: return "Recovery needs write access";
    case SQLITE_READONLY_CANTLOCK: return "Shared memory is read-only";
    case SQLITE_READONLY_ROLLBACK: return "Hot journal needs rollback";
    case SQLITE_READONLY_DBMOVED: return "Database file was moved";
    case SQLITE_READONLY_CANTINIT: return "Unable to initialize shared memory";
    case SQLITE_READONLY_DIRECTORY: return "Directory is read-only";
    case SQLITE_ABORT_ROLLBACK: return "Statement aborted by a rollback";
    // Constraint sub-kinds; is_specific counts their primary code as a condition of its own, so a
    // failed prepare with one of them stays an EngineError.
    case SQLITE_CONSTRAINT_CHECK: return "CHECK constraint failed";
    case SQLITE_CONSTRAINT_COMMITHOOK: return "Commit hook requested a rollback";
    case SQLITE_CONSTRAINT_FOREIGNKEY: return "Foreign key constraint failed";
    case SQLITE_CONSTRAINT_FUNCTION: return "Constraint failed in a function";
    case SQLITE_CONSTRAINT_NOTNULL: return "NOT NULL constraint failed";
    case SQLITE_CONSTRAINT_PRIMARYKEY: return "PRIMARY KEY constraint failed";
    case SQLITE_CONSTRAINT_TRIGGER: return "Constraint failed in a trigger";
    case SQLITE_CONSTRAINT_UNIQUE: return "UNIQUE constraint failed";
    case SQLITE_CONSTRAINT_VTAB: return "Constraint failed in a virtual table";
    case SQLITE_CONSTRAINT_ROWID: return "Rowid is not unique";
    case SQLITE_CONSTRAINT_PINNED: return "Row changed by a trigger while being updated";
    case SQLITE_CONSTRAINT_DATATYPE: return "Value does not match the column's type";
    // Notice and warning sub-kinds mask to the notice and warning primary codes listed above.
    case SQLITE_NOTICE_RECOVER_WAL: return "Write-ahead log recovered";
    case SQLITE_NOTICE_RECOVER_ROLLBACK: return "Hot journal rolled back";
    case SQLITE_WARNING_AUTOINDEX: return "Automatic index created";
    case SQLITE_AUTH_USER: return "User authentication failed";
    // Any other value, negative ones and codes absent from the cases included, gets this text, so
    // the function returns a text for every input.
    default: return "Unknown error code";
  }
}

}  // namespace vexlora::db
