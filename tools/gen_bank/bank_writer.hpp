#pragma once
// Writes a planned bank into a new SQLite file with the schema and indexes of a real question bank.

#include <expected>
#include <string>

#include "bank_plan.hpp"
#include "prng.hpp"

namespace vexlora::gen_bank {

// The tables and the indexes a real bank carries for the app's queries.
extern const char* const kSchemaSql;

// Writes the bank to `path`, replacing any file there; the texts are drawn from `rng` in question order.
// The file appears only when it is complete.
std::expected<void, std::string> write_bank(const std::string& path, const BankPlan& plan, Prng& rng);

}  // namespace vexlora::gen_bank
