/*
 * Points this process's DB_PATH at bank.db inside a temporary folder that lives until exit; the
 * statics make the setup run once, and later calls return the same string.
 */
#include "support/bank_path.hpp"

#include <cstdio>
#include <cstdlib>

#include "db/db_path.hpp"
#include "support/bank_fixture.hpp"

namespace vexlora::test {

const std::string& use_temp_bank_path() {
  static TempDir dir;
  static const std::string path = [] {
    std::string p = dir.path + "/bank.db";
    (void)db_path::set(p);
    auto stored = db_path::get();
    // If mkdtemp failed, p is "/bank.db"; if DB_PATH already held another value, the read-back
    // differs. Either way the process stops.
    if (dir.path.empty() || !stored || *stored != p) {
      std::fprintf(stderr, "DB_PATH was already set elsewhere or no temporary folder could be made\n");
      std::abort();
    }
    return p;
  }();
  return path;
}

}  // namespace vexlora::test
