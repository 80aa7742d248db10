/*
 * Builds a SQLite question bank from a plan: it creates a fresh file at `path` + ".partial", runs
 * the schema, inserts exams, subjects and questions inside one transaction, and only then renames
 * the file onto `path`. `write_bank` owns the connection and file handling, while `fill` does the
 * SQL work and draws every question text from `rng` in question order. Connection and statements
 * live in unique_ptrs with closing deleters, so every early error return finalizes the statements
 * and closes the database. Each error message pairs a step label with SQLite's own message.
 */
#include "bank_writer.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "bank_text.hpp"

namespace vexlora::gen_bank {

const char* const kSchemaSql = R"sql(
CREATE TABLE exams (
  exam_id   INTEGER PRIMARY KEY,
  exam_name TEXT NOT NULL
);
CREATE TABLE subjects (
  subject_id   INTEGER PRIMARY KEY,
  subject_name TEXT NOT NULL,
  exam_id      INTEGER NOT NULL REFERENCES exams(exam_id)
);
CREATE TABLE questions (
  question_id    INTEGER PRIMARY KEY,
  question_text  TEXT NOT NULL,
  option_a       TEXT NOT NULL,
  option_b       TEXT NOT NULL,
  option_c       TEXT NOT NULL,
  option_d       TEXT NOT NULL,
  correct_option TEXT NOT NULL,
  explanation    TEXT,
  subject_id     INTEGER NOT NULL REFERENCES subjects(subject_id),
  exam_year      INTEGER NOT NULL,
  exam_id        INTEGER NOT NULL REFERENCES exams(exam_id)
);
CREATE INDEX idx_subjects_exam ON subjects(exam_id);
CREATE INDEX idx_questions_subject_year ON questions(subject_id, exam_year);
CREATE INDEX idx_questions_exam ON questions(exam_id);
)sql";

namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStmt {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// Reads the connection's latest error, so it must be called right after the failing call, before
// another SQLite call replaces the message.
std::unexpected<std::string> failure(sqlite3* db, const char* what) {
  return std::unexpected(std::string(what) + ": " + sqlite3_errmsg(db));
}

std::expected<Stmt, std::string> prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return failure(db, "prepare");
  return Stmt(st);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the bound strings may be destroyed before the
// step. Passing the size means embedded bytes are bound as they are, without a terminator scan.
void bind_text(sqlite3_stmt* st, int index, const std::string& text) {
  sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// An INSERT finishes with SQLITE_DONE, and any other result, such as a constraint error, is
// reported as "insert". Clearing the bindings after the reset leaves every parameter NULL for the
// next row; the explanation column relies on this when it is left unbound.
std::expected<void, std::string> step_once(sqlite3* db, sqlite3_stmt* st) {
  if (sqlite3_step(st) != SQLITE_DONE) return failure(db, "insert");
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return {};
}

// On any error this returns with the transaction still open. Closing the connection then discards
// it, and write_bank removes the partial file.
std::expected<void, std::string> fill(sqlite3* db, const BankPlan& plan, Prng& rng) {
  if (sqlite3_exec(db, kSchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK) return failure(db, "schema");
  // One explicit transaction commits all rows together instead of paying for a journal commit on
  // every insert.
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return failure(db, "begin");

  auto exam_ins = prepare(db, "INSERT INTO exams (exam_id, exam_name) VALUES (?1, ?2)");
  auto subject_ins = prepare(db, "INSERT INTO subjects (subject_id, subject_name, exam_id) VALUES (?1, ?2, ?3)");
  auto question_ins = prepare(db,
      "INSERT INTO questions (question_id, question_text, option_a, option_b, option_c, option_d,"
      " correct_option, explanation, subject_id, exam_year, exam_id)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  // All three statements are prepared before any check, and the first failure is reported in exam,
  // subject, question order.
  if (!exam_ins) return std::unexpected(exam_ins.error());
  if (!subject_ins) return std::unexpected(subject_ins.error());
  if (!question_ins) return std::unexpected(question_ins.error());

  // Ids count up from 1 in plan order: exams, then each exam's subjects.
  std::vector<std::vector<std::int64_t>> subject_ids(plan.exams.size());
  // Example: with exams of 3 and 2 subjects, the exams get ids 1 and 2, the subjects get 1–3 and
  // 4–5, and subject_ids[1] ends up as {4, 5}.
  std::int64_t next_subject = 1;
  for (std::size_t e = 0; e < plan.exams.size(); ++e) {
    sqlite3_stmt* st = exam_ins->get();
    sqlite3_bind_int64(st, 1, static_cast<std::int64_t>(e + 1));
    bind_text(st, 2, plan.exams[e].name);
    if (auto r = step_once(db, st); !r) return r;
    for (const std::string& name : plan.exams[e].subjects) {
      sqlite3_stmt* sst = subject_ins->get();
      sqlite3_bind_int64(sst, 1, next_subject);
      bind_text(sst, 2, name);
      sqlite3_bind_int64(sst, 3, static_cast<std::int64_t>(e + 1));
      if (auto r = step_once(db, sst); !r) return r;
      subject_ids[e].push_back(next_subject++);
    }
  }

  // String literals live for the whole program, so the letter is bound with SQLITE_STATIC and no
  // copy is made.
  static const char* const kLetters[] = {"A", "B", "C", "D"};
  std::int64_t next_question = 1;
  sqlite3_stmt* st = question_ins->get();
  for (const Paper& paper : plan.papers) {
    for (int i = 0; i < paper.questions; ++i) {
      // The draw order per question (text, four options, letter, explanation) fixes which stream
      // values become which text. Changing the order or the number of draws changes every later
      // row of the file.
      const std::string question = question_text(rng);
      const std::string options[4] = {option_text(rng), option_text(rng), option_text(rng), option_text(rng)};
      const char* correct = kLetters[below(rng, 4)];
      const std::optional<std::string> explanation = explanation_text(rng);

      sqlite3_bind_int64(st, 1, next_question++);
      bind_text(st, 2, question);
      for (int o = 0; o < 4; ++o) bind_text(st, 3 + o, options[o]);
      sqlite3_bind_text(st, 7, correct, 1, SQLITE_STATIC);
      if (explanation) bind_text(st, 8, *explanation);  // else left NULL
      // paper.subject is a position within its exam's subject list, and subject_ids turns it into
      // the row id assigned above.
      sqlite3_bind_int64(st, 9, subject_ids[paper.exam][paper.subject]);
      sqlite3_bind_int64(st, 10, paper.year);
      // A question's exam is its subject's exam.
      sqlite3_bind_int64(st, 11, static_cast<std::int64_t>(paper.exam + 1));
      if (auto r = step_once(db, st); !r) return r;
    }
  }

  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failure(db, "commit");
  return {};
}

}  // namespace

std::expected<void, std::string> write_bank(const std::string& path, const BankPlan& plan, Prng& rng) {
  // Deleting a leftover partial file makes the open create an empty database, so the CREATE TABLE
  // statements do not meet tables that already exist.
  const std::string partial = path + ".partial";
  std::remove(partial.c_str());

  std::expected<void, std::string> result;
  {
    sqlite3* raw = nullptr;
    // The handle can be set even when the open fails, so Db takes it in both cases and closes it.
    // A null handle means SQLite could not allocate one.
    const int rc = sqlite3_open_v2(partial.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
      result = std::unexpected("cannot create " + partial + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory"));
    } else {
      result = fill(db.get(), plan, rng);
    }
  }
  // The block above has already closed the connection, so the finished file is complete when a
  // single rename puts it at `path`.
  if (result && std::rename(partial.c_str(), path.c_str()) != 0) {
    result = std::unexpected("cannot rename " + partial + " to " + path);
  }
  // Any failure, whether in open, fill or rename, removes the partial file.
  if (!result) std::remove(partial.c_str());
  return result;
}

}  // namespace vexlora::gen_bank
